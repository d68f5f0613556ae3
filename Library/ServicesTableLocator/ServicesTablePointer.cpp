/** @file
  The services-table pointer found the IA32 way: the PEI Foundation keeps its
  address in the four bytes just below the interrupt descriptor table. It is read
  anew on every call; nothing is kept.
**/
#include "Library/DiagnosticRecordsLib.h"
#include "Library/ServicesTableLocator.h"

extern "C" {

VOID EFIAPI ReadIdtr (OUT IA32_DESCRIPTOR *Idtr)
{
  ASSERT (Idtr != nullptr, "Idtr != ((void *) 0)");
  if (Idtr == nullptr) {
    return;
  }

  CpuReadIdtr (Idtr);
}

CONST EFI_PEI_SERVICES ** EFIAPI ReadPublishedPeiServicesPointer (VOID)
{
  IA32_DESCRIPTOR Idtr;
  ReadIdtr (&Idtr);

  return (CONST EFI_PEI_SERVICES **)(UINTN)*(CONST UNALIGNED_UINT32 *)(UINTN)(Idtr.Base - sizeof (UINT32));
}

CONST EFI_PEI_SERVICES ** EFIAPI ReadPeiServicesPointer (VOID)
{
  CONST EFI_PEI_SERVICES **PeiServices = ReadPublishedPeiServicesPointer ();
  ASSERT (PeiServices != nullptr, "PeiServices != ((void *) 0)");
  return PeiServices;
}

}
