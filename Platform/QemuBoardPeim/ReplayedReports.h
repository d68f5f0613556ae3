/** @file
  The reports a host hands the QEMU board to replay, as one firmware
  configuration file (little-endian): a header, then each report's request and
  the length of its payload, the payload, and zero bytes up to a 4-byte boundary.
  Plain fixed-width fields only, so that the host tool that writes the file reads
  this same statement of it.
**/
#ifndef VOREL_QEMU_BOARD_REPLAYED_REPORTS_H_
#define VOREL_QEMU_BOARD_REPLAYED_REPORTS_H_

#include <stddef.h>
#include <stdint.h>

// The firmware configuration file the board reads the reports from.
#define REPLAYED_REPORTS_FILE_NAME  "opt/vorel/reports"
// "VRPT".
#define REPLAYED_REPORTS_SIGNATURE  0x54505256u

// Where the report's DataAddress points: the reporter's buffer holding the
// payload, or DataAddress as given (0 for none).
#define REPLAYED_REPORT_PAYLOAD_IN_BUFFER  0
#define REPLAYED_REPORT_ADDRESS_AS_GIVEN   1

// Bytes of payload a report may carry: what the reporter's buffer holds.
#define REPLAYED_REPORT_PAYLOAD_CAPACITY  1024

typedef struct {
  uint32_t  Signature;
  uint32_t  Count;
} REPLAYED_REPORTS_HEADER;

typedef struct {
  uint32_t  Type;
  uint32_t  Value;
  uint32_t  Instance;
  // DataHeader.Size of the block, independent of the payload.
  uint16_t  Size;
  uint8_t   DataType;
  uint8_t   Placement;
  uint64_t  DataAddress;
  // Bytes of payload that follow; at most REPLAYED_REPORT_PAYLOAD_CAPACITY.
  uint32_t  PayloadLength;
  uint32_t  Reserved;
} REPLAYED_REPORT;

static_assert (sizeof (REPLAYED_REPORTS_HEADER) == 8, "the header is 8 bytes");
static_assert (sizeof (REPLAYED_REPORT) == 32, "a report's request and length take 32 bytes");
static_assert (offsetof (REPLAYED_REPORT, Size) == 12, "Size at 12");
static_assert (offsetof (REPLAYED_REPORT, DataAddress) == 16, "DataAddress at 16");
static_assert (offsetof (REPLAYED_REPORT, PayloadLength) == 24, "PayloadLength at 24");

#endif
