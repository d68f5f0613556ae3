/** @file
  The substitute PEI Foundation: the services table in its IA32 layout, reached
  the PI way through the four bytes below the interrupt descriptor table, with a
  PPI database, a HOB list and the status-code relay behind it.

  Use, from a native test or from an image's entry alike:
    1. set gPeiFoundationConfiguration (all zero: a working platform);
    2. PeiFoundationStart () - builds the table, loads the IDTR, starts an empty
       HOB list, empties the PPI database and installs the status-code handler PPI;
    3. install further PPIs with the table's InstallPpi member, through
       PeiFoundationServicesPointer (), and hook a listener into the relay
       (StatusCodeRelay.h);
    4. call the module's entry with PeiFoundationServicesPointer ().
  A second PeiFoundationStart () starts over from nothing.
**/
#ifndef VOREL_PLATFORM_PEI_FOUNDATION_H_
#define VOREL_PLATFORM_PEI_FOUNDATION_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Platform/Firmware/PeiFoundationConfiguration.h"

// The revision the table header carries: PI 1.70.
#define PEI_FOUNDATION_SERVICES_REVISION  ((1u << 16) | 70u)

// Interrupt gates of the Foundation's IDT; none is present during PEI.
#define PEI_FOUNDATION_IDT_GATES  32

// The IDT with the word below it: the address of the services-table pointer sits
// in the four bytes just below the first gate, which the IDTR names as the base.
typedef struct {
  UINT32  Unused;
  UINT32  ServicesPointerAddress;
  UINT64  Gates[PEI_FOUNDATION_IDT_GATES];
} PEI_FOUNDATION_IDT_AREA;

static_assert (offsetof (PEI_FOUNDATION_IDT_AREA, Gates) - offsetof (PEI_FOUNDATION_IDT_AREA, ServicesPointerAddress) == 4,
  "the services-pointer address is the four bytes just below the IDT base");
static_assert (offsetof (PEI_FOUNDATION_IDT_AREA, Gates) == 8, "the gates start 8-byte aligned");

extern "C" {

// Starts the Foundation afresh from gPeiFoundationConfiguration.
// EFI_INVALID_PARAMETER when HobListCapacity cannot hold the start HOB and the end
// marker; the handler PPI's installation status otherwise.
EFI_STATUS EFIAPI PeiFoundationStart (VOID);

// The address of the services-table pointer: what every service is called with,
// and what the IDT convention publishes.
CONST EFI_PEI_SERVICES ** EFIAPI PeiFoundationServicesPointer (VOID);

// The services table itself, writable, so a test can put its own member in place
// until the next start.
EFI_PEI_SERVICES * EFIAPI PeiFoundationServicesTable (VOID);

}

#endif
