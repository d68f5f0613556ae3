/** @file
  What crosses the module's boundary around an event: the data block that comes
  with every report (VOREL_EVENT_CODE_DATA) and the record handed to the event
  log (a 16-bit tag, the 28-byte EVENT_HEADER, up to 228 payload bytes).
  Little-endian and byte-packed.
**/
#ifndef VOREL_EVENT_RECORDS_H_
#define VOREL_EVENT_RECORDS_H_

#include "Base.h"
#include "Pi/StatusCode.h"
#include "RecordLayout.h"

// Defines the two ends of an event's path: the block that arrives with a report and the record
// that leaves for the event log. The incoming block says through its type and address how the
// payload is found; the outgoing record carries a tag, a header with first and last times and a
// count, and then the payload itself. The incoming block relies on natural alignment, while the
// header and record are packed, and the static_asserts tie both to fixed offsets.
typedef struct {
  EFI_STATUS_CODE_DATA  DataHeader;
  UINT8                 DataType;
  UINT8                 Alignment[3];
  UINT64                DataAddress;
} VOREL_EVENT_CODE_DATA;

// Binary (not BCD) time of an event; seconds are not kept.
typedef struct {
  // Binary means that minute 59 is stored as 0x3B, not 0x59, so clock values in BCD must go
  // through BcdToDecimal first. With single-byte members only, the stamp has no padding and needs
  // no packing.
  UINT8  Century;
  UINT8  Year;
  UINT8  Month;
  UINT8  Day;
  UINT8  Hour;
  UINT8  Minute;
} EVENT_STAMP;

// Packing is essential here: without it StatusCodeValue would move from offset 2 to 4 and the
// header would grow from 28 to 32 bytes. Access the wider fields through the structure, because an
// ordinary UINT32 pointer to one would assume an alignment it does not have.
typedef struct {
  UINT16       Length;
  UINT32       StatusCodeValue;
  UINT8        Marker;
  UINT8        Severity;
  UINT16       EventClass;
  UINT16       EventCode;
  EVENT_STAMP  FirstTime;
  EVENT_STAMP  LastTime;
  UINT32       Count;
} VOREL_PACKED EVENT_HEADER;

typedef struct {
  UINT16        RecordTag;
  EVENT_HEADER  Header;
  // Sized for the largest payload, so sizeof (EVENT_RECORD) is 258 whatever the payload in use; a
  // record with 10 payload bytes occupies only 2 + 28 + 10 = 40.
  UINT8         Payload[EVENT_RECORD_MAXIMUM_DATA];
} VOREL_PACKED EVENT_RECORD;

static_assert (sizeof (VOREL_EVENT_CODE_DATA) == 32, "VOREL_EVENT_CODE_DATA is 32 bytes");
static_assert (offsetof (VOREL_EVENT_CODE_DATA, DataHeader) == 0, "DataHeader at 0");
static_assert (offsetof (VOREL_EVENT_CODE_DATA, DataType) == 20, "DataType at 20");
static_assert (offsetof (VOREL_EVENT_CODE_DATA, DataAddress) == 24, "DataAddress at 24");

static_assert (sizeof (EVENT_STAMP) == EVENT_STAMP_SIZE, "EVENT_STAMP is 6 bytes");
static_assert (offsetof (EVENT_STAMP, Year) == 1, "Year at 1");
static_assert (offsetof (EVENT_STAMP, Month) == 2, "Month at 2");
static_assert (offsetof (EVENT_STAMP, Day) == 3, "Day at 3");
static_assert (offsetof (EVENT_STAMP, Hour) == 4, "Hour at 4");
static_assert (offsetof (EVENT_STAMP, Minute) == 5, "Minute at 5");

static_assert (sizeof (EVENT_HEADER) == 28 && sizeof (EVENT_HEADER) == EVENT_HEADER_SIZE, "EVENT_HEADER is 28 bytes");
// Comparing the structure with the RecordLayout.h numbers keeps the host tools that decode by
// those numbers in step with it.
static_assert (offsetof (EVENT_HEADER, Length) == EVENT_HEADER_LENGTH_OFFSET, "Length at 0");
static_assert (offsetof (EVENT_HEADER, StatusCodeValue) == 2 && EVENT_HEADER_VALUE_OFFSET == 2, "StatusCodeValue at 2");
static_assert (offsetof (EVENT_HEADER, Marker) == 6 && EVENT_HEADER_MARKER_OFFSET == 6, "Marker at 6");
static_assert (offsetof (EVENT_HEADER, Severity) == 7 && EVENT_HEADER_SEVERITY_OFFSET == 7, "Severity at 7");
static_assert (offsetof (EVENT_HEADER, EventClass) == 8 && EVENT_HEADER_CLASS_OFFSET == 8, "EventClass at 8");
static_assert (offsetof (EVENT_HEADER, EventCode) == 10 && EVENT_HEADER_CODE_OFFSET == 10, "EventCode at 10");
static_assert (offsetof (EVENT_HEADER, FirstTime) == 12 && EVENT_HEADER_FIRST_TIME_OFFSET == 12, "FirstTime at 12");
static_assert (offsetof (EVENT_HEADER, LastTime) == 18 && EVENT_HEADER_LAST_TIME_OFFSET == 18, "LastTime at 18");
static_assert (offsetof (EVENT_HEADER, Count) == 24 && EVENT_HEADER_COUNT_OFFSET == 24, "Count at 24");

static_assert (sizeof (EVENT_RECORD) == 258, "EVENT_RECORD holds 2 + 28 + 228 bytes");
static_assert (offsetof (EVENT_RECORD, Header) == EVENT_RECORD_TAG_SIZE, "header at 2");
static_assert (offsetof (EVENT_RECORD, Payload) == 30, "payload at 30");

#endif
