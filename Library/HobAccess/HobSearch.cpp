/** @file
  Walks of the HOB list: by HOB type, and for a GUID extension HOB by its name.
  Searches return the HOB itself (its generic header), never its data.
**/
#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/HobAccess.h"

namespace {

CONST EFI_HOB_GENERIC_HEADER *NextHob (CONST EFI_HOB_GENERIC_HEADER *Hob)
{
  return (CONST EFI_HOB_GENERIC_HEADER *)((CONST UINT8 *)Hob + Hob->HobLength);
}

}

extern "C" {

VOID * EFIAPI FindNextHobOfType (IN UINT16 Type, IN CONST VOID *HobStart)
{
  ASSERT (HobStart != nullptr, "HobStart != ((void *) 0)");
  if (HobStart == nullptr) {
    return nullptr;
  }

  // The end marker is tested first, so it is never returned, not even for its own type.
  for (CONST EFI_HOB_GENERIC_HEADER *Hob = (CONST EFI_HOB_GENERIC_HEADER *)HobStart;
       Hob->HobType != EFI_HOB_TYPE_END_OF_HOB_LIST;
       Hob = NextHob (Hob))
  {
    if (Hob->HobType == Type) {
      return (VOID *)Hob;
    }
  }

  return nullptr;
}

VOID * EFIAPI FindNextGuidHob (IN CONST EFI_GUID *Guid, IN CONST VOID *HobStart)
{
  CONST EFI_HOB_GUID_TYPE *GuidHob = (CONST EFI_HOB_GUID_TYPE *)FindNextHobOfType (EFI_HOB_TYPE_GUID_EXTENSION, HobStart);
  while (GuidHob != nullptr) {
    if (CompareGuid (&GuidHob->Name, Guid)) {
      return (VOID *)GuidHob;
    }

    GuidHob = (CONST EFI_HOB_GUID_TYPE *)FindNextHobOfType (EFI_HOB_TYPE_GUID_EXTENSION, NextHob (&GuidHob->Header));
  }

  return nullptr;
}

VOID * EFIAPI FindGuidHob (IN CONST EFI_GUID *Guid)
{
  // Without a list start (already asserted) there is nothing to walk.
  VOID *HobList = GetHobListStart ();
  if (HobList == nullptr) {
    return nullptr;
  }

  return FindNextGuidHob (Guid, HobList);
}

}
