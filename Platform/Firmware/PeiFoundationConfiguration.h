/** @file
  The faults the substitute PEI Foundation can be told to show, as one plain
  structure in static storage (gPeiFoundationConfiguration), so a native test
  writes it directly and an emulator writes it in guest memory by the symbol's
  address. All zero is a working platform.

  HandlerPpiAbsent and HobListCapacity are read when the Foundation starts; the
  other fields are read on every service call, so a fault can be switched on or
  off between calls.

  Self-contained on <stdint.h>, so the 64-bit emulator writes the same layout.
**/
#ifndef VOREL_PLATFORM_PEI_FOUNDATION_CONFIGURATION_H_
#define VOREL_PLATFORM_PEI_FOUNDATION_CONFIGURATION_H_

#include <stddef.h>
#include <stdint.h>

#include "Uefi/EfiStatusValues.h"

typedef struct {
  // Non-zero: the status-code handler PPI is not installed at start.
  uint32_t    HandlerPpiAbsent;
  // What the handler's Register answers. An error refuses the callback; success
  // or a warning registers it and is returned as it stands.
  EFI_STATUS  RegisterStatus;
  // Not EFI_SUCCESS: CreateHob answers this status, creates nothing and stores
  // nothing through its Hob argument.
  EFI_STATUS  CreateHobStatus;
  // Not EFI_SUCCESS: GetHobList answers this status and stores nothing.
  EFI_STATUS  GetHobListStatus;
  // Non-zero: ReportStatusCode answers EFI_NOT_AVAILABLE_YET and relays nothing,
  // as before a status-code service exists.
  uint32_t    StatusCodeServiceAbsent;
  // Bytes of the HOB buffer the list may occupy, end marker included; 0 means the
  // whole buffer (PEI_FOUNDATION_HOB_BUFFER_SIZE).
  uint32_t    HobListCapacity;
} PEI_FOUNDATION_CONFIGURATION;

static_assert (sizeof (PEI_FOUNDATION_CONFIGURATION) == 24, "six 32-bit fields");
static_assert (offsetof (PEI_FOUNDATION_CONFIGURATION, RegisterStatus) == 4, "RegisterStatus at 4");
static_assert (offsetof (PEI_FOUNDATION_CONFIGURATION, CreateHobStatus) == 8, "CreateHobStatus at 8");
static_assert (offsetof (PEI_FOUNDATION_CONFIGURATION, GetHobListStatus) == 12, "GetHobListStatus at 12");
static_assert (offsetof (PEI_FOUNDATION_CONFIGURATION, StatusCodeServiceAbsent) == 16, "StatusCodeServiceAbsent at 16");
static_assert (offsetof (PEI_FOUNDATION_CONFIGURATION, HobListCapacity) == 20, "HobListCapacity at 20");

extern "C" {

extern PEI_FOUNDATION_CONFIGURATION gPeiFoundationConfiguration;

}

#endif
