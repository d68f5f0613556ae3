/** @file
  The way to the PEI Foundation: the services-table pointer found through the
  interrupt descriptor table, and the three service calls passed through it.
**/
#ifndef VOREL_SERVICES_TABLE_LOCATOR_H_
#define VOREL_SERVICES_TABLE_LOCATOR_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Library/ProcessorInstructions.h"

extern "C" {

// Stores the interrupt descriptor table register (limit, then base).
VOID EFIAPI ReadIdtr (OUT IA32_DESCRIPTOR *Idtr);

// The address of the services-table pointer, kept just below the IDT base.
CONST EFI_PEI_SERVICES ** EFIAPI ReadPeiServicesPointer (VOID);

// The same word without the assertion on null: the road of the module's own
// reports, which an assertion on a missing pointer would otherwise re-enter.
CONST EFI_PEI_SERVICES ** EFIAPI ReadPublishedPeiServicesPointer (VOID);

EFI_STATUS EFIAPI LocatePpi (
  IN CONST EFI_GUID           *Guid,
  IN UINTN                    Instance,
  OUT EFI_PEI_PPI_DESCRIPTOR  **PpiDescriptor OPTIONAL,
  OUT VOID                    **Ppi
  );

EFI_STATUS EFIAPI GetHobList (OUT VOID **HobList);

EFI_STATUS EFIAPI CreateHob (IN UINT16 Type, IN UINT16 Length, OUT VOID **Hob);

}

#endif
