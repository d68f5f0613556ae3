/** @file
  LocatePpi, GetHobList and CreateHob: each fetches the services pointer and calls
  the table member of the same name with it, passing the member's status back
  unchanged. Without a services pointer (after its assertion) there is no member
  to call, and the answer is EFI_NOT_AVAILABLE_YET.
**/
#include "Library/ServicesTableLocator.h"

extern "C" {

EFI_STATUS EFIAPI LocatePpi (
  IN CONST EFI_GUID           *Guid,
  IN UINTN                    Instance,
  OUT EFI_PEI_PPI_DESCRIPTOR  **PpiDescriptor OPTIONAL,
  OUT VOID                    **Ppi
  )
{
  CONST EFI_PEI_SERVICES **PeiServices = ReadPeiServicesPointer ();
  if (PeiServices == nullptr) {
    return EFI_NOT_AVAILABLE_YET;
  }

  return (*PeiServices)->LocatePpi (PeiServices, Guid, Instance, PpiDescriptor, Ppi);
}

EFI_STATUS EFIAPI GetHobList (OUT VOID **HobList)
{
  CONST EFI_PEI_SERVICES **PeiServices = ReadPeiServicesPointer ();
  if (PeiServices == nullptr) {
    return EFI_NOT_AVAILABLE_YET;
  }

  return (*PeiServices)->GetHobList (PeiServices, HobList);
}

EFI_STATUS EFIAPI CreateHob (IN UINT16 Type, IN UINT16 Length, OUT VOID **Hob)
{
  CONST EFI_PEI_SERVICES **PeiServices = ReadPeiServicesPointer ();
  if (PeiServices == nullptr) {
    return EFI_NOT_AVAILABLE_YET;
  }

  return (*PeiServices)->CreateHob (PeiServices, Type, Length, Hob);
}

}
