/** @file
  The platform's management event log and the event-log PPI in front of it.

  The log is a fixed array in static storage: each accepted record is kept whole,
  with its kind and size, in the order it arrived. A host reads the log straight
  from gEventLog (natively, or from the image's memory by the symbol's address);
  the layout below is fixed for that reason.
**/
#ifndef VOREL_PLATFORM_EVENT_LOG_PPI_H_
#define VOREL_PLATFORM_EVENT_LOG_PPI_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Ppi/EventLog.h"
#include "VorelEventRecords.h"

// Entries the storage holds; a smaller capacity can be chosen at reset.
#define EVENT_LOG_MAXIMUM_ENTRIES  64
// The largest record kept: a tag, a header and a full payload.
#define EVENT_LOG_MAXIMUM_RECORD   sizeof (EVENT_RECORD)

typedef struct {
  UINT32  RecordKind;
  UINT16  Size;
  UINT8   Record[EVENT_LOG_MAXIMUM_RECORD];
} EVENT_LOG_ENTRY;

typedef struct {
  // Entries accepted before the log is full (at most EVENT_LOG_MAXIMUM_ENTRIES).
  UINT32           Capacity;
  // Entries held, in Entries[0 .. Count - 1].
  UINT32           Count;
  // Every call of Log, refused ones included.
  UINT32           Calls;
  // Calls refused: a full log, an unknown kind or a record that cannot be kept.
  UINT32           Refused;
  EVENT_LOG_ENTRY  Entries[EVENT_LOG_MAXIMUM_ENTRIES];
} EVENT_LOG_STORAGE;

static_assert (sizeof (EVENT_LOG_ENTRY) == 264, "an entry is a kind, a size and 258 record bytes");
static_assert (offsetof (EVENT_LOG_ENTRY, Size) == 4, "Size at 4");
static_assert (offsetof (EVENT_LOG_ENTRY, Record) == 6, "Record at 6");
static_assert (offsetof (EVENT_LOG_STORAGE, Count) == 4, "Count at 4");
static_assert (offsetof (EVENT_LOG_STORAGE, Calls) == 8, "Calls at 8");
static_assert (offsetof (EVENT_LOG_STORAGE, Refused) == 12, "Refused at 12");
static_assert (offsetof (EVENT_LOG_STORAGE, Entries) == 16, "Entries at 16");

extern "C" {

extern EVENT_LOG_STORAGE gEventLog;

// Installs the event-log PPI in the Foundation's PPI database. A platform without
// an event log simply never calls it.
EFI_STATUS EFIAPI EventLogInstall (IN CONST EFI_PEI_SERVICES **PeiServices);

// Empties the log and lets it accept Capacity entries (the storage's size when
// Capacity is larger).
VOID EFIAPI EventLogReset (IN UINT32 Capacity);

// The PPI's Log member: keeps a copy of an event record. EFI_INVALID_PARAMETER for
// a null record or a size of 0 or above EVENT_LOG_MAXIMUM_RECORD, EFI_UNSUPPORTED
// for another kind than EVENT_LOG_RECORD_KIND_EVENT, EFI_OUT_OF_RESOURCES when the
// log is full; the log keeps what it holds in every such case.
EFI_STATUS EFIAPI EventLogKeepRecord (IN UINT32 RecordKind, IN UINT16 Size, IN CONST VOID *Record);

}

#endif
