/** @file
  GUID extension HOBs: created with their name, optionally filled with data. The
  creating operations return the data area (the HOB + 24), not the HOB.
**/
#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/HobAccess.h"
#include "Library/MemoryOps.h"

namespace {

// The largest data area that keeps the whole GUID HOB within 0xFFF8 bytes.
constexpr UINT32 kMaximumGuidHobData = EFI_HOB_MAXIMUM_LENGTH - sizeof (EFI_HOB_GUID_TYPE);
static_assert (kMaximumGuidHobData == 0xFFE0, "GUID HOB data is at most 0xFFE0 bytes");

}

extern "C" {

VOID * EFIAPI CreateGuidHob (IN CONST EFI_GUID *Guid, IN UINT32 DataLength)
{
  ASSERT (Guid != nullptr, "Guid != ((void *) 0)");
  ASSERT (DataLength <= kMaximumGuidHobData, "DataLength <= (0xFFF8 - sizeof (EFI_HOB_GUID_TYPE))");
  // A HOB of a length that does not fit its 16-bit field would be smaller than the
  // data its creator goes on to write, so none is made.
  if ((Guid == nullptr) || (DataLength > kMaximumGuidHobData)) {
    return nullptr;
  }

  EFI_HOB_GUID_TYPE *GuidHob = (EFI_HOB_GUID_TYPE *)NewHob (EFI_HOB_TYPE_GUID_EXTENSION, (UINT16)(DataLength + sizeof (EFI_HOB_GUID_TYPE)));
  if (GuidHob == nullptr) {
    return nullptr;
  }

  CopyGuid (&GuidHob->Name, Guid);
  return GuidHob + 1;
}

VOID * EFIAPI AddGuidDataHob (IN CONST EFI_GUID *Guid, IN CONST VOID *Data, IN UINT32 DataLength)
{
  ASSERT ((Data != nullptr) || (DataLength == 0), "Data != ((void *) 0) || DataLength == 0");
  if ((Data == nullptr) && (DataLength != 0)) {
    return nullptr;
  }

  VOID *HobData = CreateGuidHob (Guid, DataLength);
  if (HobData == nullptr) {
    return nullptr;
  }

  return CopyMem (HobData, Data, DataLength);
}

}
