/** @file
  The start of the HOB list and a new HOB, each asked of the PEI Foundation anew.
**/
#include "Library/DiagnosticRecordsLib.h"
#include "Library/HobAccess.h"
#include "Library/ServicesTableLocator.h"

extern "C" {

VOID * EFIAPI GetHobListStart (VOID)
{
  VOID       *HobList = nullptr;
  EFI_STATUS Status   = GetHobList (&HobList);
  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    HobList = nullptr;
  }

  ASSERT (HobList != nullptr, "HobList != ((void *) 0)");
  return HobList;
}

VOID * EFIAPI NewHob (IN UINT16 Type, IN UINT16 Length)
{
  VOID       *Hob   = nullptr;
  EFI_STATUS Status = CreateHob (Type, Length, &Hob);
  if (EFI_ERROR (Status)) {
    Hob = nullptr;
  }

  ASSERT (Hob != nullptr, "Hob != ((void *) 0)");
  return Hob;
}

}
