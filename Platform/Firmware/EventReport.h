/** @file
  One status-code report as the reporter takes it (EventReporterReport): the
  code, and the VOREL_EVENT_CODE_DATA block to build for it, with where its
  DataAddress points. The native runner hands it to the reporter directly; the
  emulator places it, with its payload, in the firmware image's exchange area.

  Self-contained on <stdint.h>, so the 64-bit emulator, the 32-bit tools and the
  IA32 image share one statement of the request and of where payloads go.
**/
#ifndef VOREL_PLATFORM_EVENT_REPORT_H_
#define VOREL_PLATFORM_EVENT_REPORT_H_

#include <stddef.h>
#include <stdint.h>

// Bytes the reporter's payload buffer holds.
inline constexpr uint32_t EVENT_REPORTER_PAYLOAD_CAPACITY = 1024;
// Where that buffer lies in the reporter's storage (gEventReporter.Payload).
inline constexpr uint32_t EVENT_REPORTER_PAYLOAD_OFFSET = 40;

// Where the block's DataAddress points (EVENT_REPORT.Placement).
inline constexpr uint8_t EVENT_REPORTER_PAYLOAD_IN_BUFFER = 0;  // the reporter's payload buffer
inline constexpr uint8_t EVENT_REPORTER_ADDRESS_AS_GIVEN  = 1;  // EVENT_REPORT.DataAddress unchanged, 0 for none
inline constexpr uint8_t EVENT_REPORTER_NO_DATA_BLOCK     = 2;  // no block: listeners get a null data pointer

typedef struct {
  uint32_t  Type;         // EFI_STATUS_CODE_TYPE
  uint32_t  Value;        // EFI_STATUS_CODE_VALUE
  uint32_t  Instance;
  // DataHeader.Size of the block, independent of the payload placed.
  uint16_t  Size;
  uint8_t   DataType;
  uint8_t   Placement;
  // The block's DataAddress with EVENT_REPORTER_ADDRESS_AS_GIVEN.
  uint64_t  DataAddress;
} EVENT_REPORT;

static_assert (sizeof (EVENT_REPORT) == 24, "a report request is 24 bytes");
static_assert (offsetof (EVENT_REPORT, Size) == 12, "Size at 12");
static_assert (offsetof (EVENT_REPORT, DataType) == 14, "DataType at 14");
static_assert (offsetof (EVENT_REPORT, Placement) == 15, "Placement at 15");
static_assert (offsetof (EVENT_REPORT, DataAddress) == 16, "DataAddress at 16");

#endif
