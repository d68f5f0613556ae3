/** @file
  Walks of the HOB list: by HOB type, and for a GUID extension HOB by its name.
  Searches return the HOB itself (its generic header), never its data.
**/
#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/HobAccess.h"

namespace {

// The two header fields a walk reads, at any alignment: a list is only as
// aligned as the lengths before a HOB leave it.
typedef struct {
  UINT16  HobType;
  UINT16  HobLength;
} VOREL_PACKED HOB_WALK_FIELDS;

static_assert (offsetof (EFI_HOB_GENERIC_HEADER, HobLength) == offsetof (HOB_WALK_FIELDS, HobLength), "the walk reads the header's fields");

CONST HOB_WALK_FIELDS *FieldsOf (CONST VOID *Hob)
{
  return (CONST HOB_WALK_FIELDS *)Hob;
}

// A HOB of length 0, which no Foundation hands over, would hold a walk at itself
// for ever: the walk ends there as at the end marker.
BOOLEAN EndsWalk (CONST VOID *Hob)
{
  return FieldsOf (Hob)->HobLength == 0;
}

CONST VOID *NextHob (CONST VOID *Hob)
{
  return (CONST UINT8 *)Hob + FieldsOf (Hob)->HobLength;
}

CONST EFI_GUID *NameOf (CONST VOID *GuidHob)
{
  return (CONST EFI_GUID *)((CONST UINT8 *)GuidHob + offsetof (EFI_HOB_GUID_TYPE, Name));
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
  for (CONST VOID *Hob = HobStart; FieldsOf (Hob)->HobType != EFI_HOB_TYPE_END_OF_HOB_LIST; Hob = NextHob (Hob)) {
    if (FieldsOf (Hob)->HobType == Type) {
      return (VOID *)Hob;
    }

    if (EndsWalk (Hob)) {
      return nullptr;
    }
  }

  return nullptr;
}

VOID * EFIAPI FindNextGuidHob (IN CONST EFI_GUID *Guid, IN CONST VOID *HobStart)
{
  CONST VOID *GuidHob = FindNextHobOfType (EFI_HOB_TYPE_GUID_EXTENSION, HobStart);
  while (GuidHob != nullptr) {
    if (CompareGuid (NameOf (GuidHob), Guid)) {
      return (VOID *)GuidHob;
    }

    if (EndsWalk (GuidHob)) {
      return nullptr;
    }

    GuidHob = FindNextHobOfType (EFI_HOB_TYPE_GUID_EXTENSION, NextHob (GuidHob));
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
