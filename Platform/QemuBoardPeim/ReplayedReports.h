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

#include "Platform/Firmware/EventReport.h"

// The firmware configuration file the board reads the reports from.
#define REPLAYED_REPORTS_FILE_NAME  "opt/vorel/reports"
// "VRPT".
#define REPLAYED_REPORTS_SIGNATURE  0x54505256u

typedef struct {
  uint32_t  Signature;
  uint32_t  Count;
} REPLAYED_REPORTS_HEADER;

typedef struct {
  EVENT_REPORT  Request;
  // Bytes of payload that follow; at most EVENT_REPORTER_PAYLOAD_CAPACITY.
  uint32_t      PayloadLength;
  uint32_t      Reserved;
} REPLAYED_REPORT;

static_assert (sizeof (REPLAYED_REPORTS_HEADER) == 8, "the header is 8 bytes");
static_assert (sizeof (REPLAYED_REPORT) == 32, "a report's request and length take 32 bytes");
static_assert (offsetof (REPLAYED_REPORT, PayloadLength) == 24, "PayloadLength at 24");

#endif
