/** @file
  The Foundation's HOB list in a fixed buffer, and its two services.
**/
#include "Platform/Firmware/HobListService.h"

#include "Platform/Firmware/FirmwareSupport.h"
#include "Platform/Firmware/PeiFoundationConfiguration.h"

namespace {

alignas (PEI_FOUNDATION_HOB_ALIGNMENT) UINT64  mHobBuffer[PEI_FOUNDATION_HOB_BUFFER_SIZE / sizeof (UINT64)];
// End of the part of the buffer the list may use; null while there is no list.
UINT8   *mHobLimit;
// Whether the buffer has been filled once; after that only what a list handed
// out needs the fill again.
BOOLEAN mHobBufferFilled;

FOUNDATION_HANDOFF_HOB *Handoff (VOID)
{
  return (FOUNDATION_HANDOFF_HOB *)mHobBuffer;
}

VOID WriteHeader (EFI_HOB_GENERIC_HEADER *Header, UINT16 Type, UINT16 Length)
{
  Header->HobType   = Type;
  Header->HobLength = Length;
  Header->Reserved  = 0;
}

// Puts the end marker at EndMarker and records it in the hand-off HOB.
VOID PlaceEndMarker (UINT8 *EndMarker)
{
  WriteHeader ((EFI_HOB_GENERIC_HEADER *)EndMarker, EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof (EFI_HOB_GENERIC_HEADER));
  Handoff ()->EfiEndOfHobList     = (UINTN)EndMarker;
  Handoff ()->EfiFreeMemoryBottom = (UINTN)(EndMarker + sizeof (EFI_HOB_GENERIC_HEADER));
}

}

extern "C" {

EFI_STATUS EFIAPI HobListServiceReset (IN UINT32 Capacity)
{
  constexpr UINT32 Smallest = sizeof (FOUNDATION_HANDOFF_HOB) + sizeof (EFI_HOB_GENERIC_HEADER);
  UINT32 Usable = ((Capacity == 0) || (Capacity > sizeof (mHobBuffer))) ? (UINT32)sizeof (mHobBuffer) : Capacity;
  // The list's own record of its end is in the buffer, so it is trusted only
  // while it lies inside it.
  UINTN Used = sizeof (mHobBuffer);
  if (mHobBufferFilled && (mHobLimit == nullptr)) {
    Used = 0;
  } else if (mHobBufferFilled) {
    UINTN Written = Handoff ()->EfiFreeMemoryBottom - (UINTN)mHobBuffer;
    Used = (Written < sizeof (mHobBuffer)) ? Written : sizeof (mHobBuffer);
  }
  FirmwareFillBytes (mHobBuffer, Used, PEI_FOUNDATION_FREE_HOB_FILL);
  mHobBufferFilled = TRUE;
  if (Usable < Smallest) {
    mHobLimit = nullptr;
    return EFI_INVALID_PARAMETER;
  }

  UINT8 *Bottom = (UINT8 *)mHobBuffer;
  mHobLimit = Bottom + Usable;

  FOUNDATION_HANDOFF_HOB *Start = Handoff ();
  WriteHeader (&Start->Header, FOUNDATION_HOB_TYPE_HANDOFF, sizeof (FOUNDATION_HANDOFF_HOB));
  Start->Version          = FOUNDATION_HANDOFF_HOB_VERSION;
  Start->BootMode         = FOUNDATION_BOOT_WITH_FULL_CONFIGURATION;
  Start->EfiMemoryBottom  = (UINTN)Bottom;
  Start->EfiMemoryTop     = (UINTN)mHobLimit;
  Start->EfiFreeMemoryTop = (UINTN)mHobLimit;
  PlaceEndMarker (Bottom + sizeof (FOUNDATION_HANDOFF_HOB));
  return EFI_SUCCESS;
}

VOID * EFIAPI HobListServiceStart (VOID)
{
  return (mHobLimit == nullptr) ? nullptr : (VOID *)mHobBuffer;
}

EFI_STATUS EFIAPI FoundationGetHobList (IN CONST EFI_PEI_SERVICES **PeiServices, OUT VOID **HobList)
{
  (VOID)PeiServices;
  if (gPeiFoundationConfiguration.GetHobListStatus != EFI_SUCCESS) {
    return gPeiFoundationConfiguration.GetHobListStatus;
  }

  if (HobList == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if (mHobLimit == nullptr) {
    return EFI_NOT_AVAILABLE_YET;
  }

  *HobList = mHobBuffer;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FoundationCreateHob (IN CONST EFI_PEI_SERVICES **PeiServices, IN UINT16 Type, IN UINT16 Length, OUT VOID **Hob)
{
  (VOID)PeiServices;
  if (gPeiFoundationConfiguration.CreateHobStatus != EFI_SUCCESS) {
    return gPeiFoundationConfiguration.CreateHobStatus;
  }

  // A length that rounds up past 0xFFF8 has no 16-bit HobLength that keeps the
  // alignment; one below the header would overlap the HOB after it.
  UINT32 Rounded = ((UINT32)Length + PEI_FOUNDATION_HOB_ALIGNMENT - 1) & ~(UINT32)(PEI_FOUNDATION_HOB_ALIGNMENT - 1);
  if ((Hob == nullptr) || (Length < sizeof (EFI_HOB_GENERIC_HEADER)) || (Rounded > EFI_HOB_MAXIMUM_LENGTH)) {
    return EFI_INVALID_PARAMETER;
  }

  if (mHobLimit == nullptr) {
    return EFI_NOT_AVAILABLE_YET;
  }

  UINT8 *NewHob = (UINT8 *)(UINTN)Handoff ()->EfiEndOfHobList;
  if ((UINTN)(mHobLimit - NewHob) < Rounded + sizeof (EFI_HOB_GENERIC_HEADER)) {
    return EFI_OUT_OF_RESOURCES;
  }

  PlaceEndMarker (NewHob + Rounded);
  WriteHeader ((EFI_HOB_GENERIC_HEADER *)NewHob, Type, (UINT16)Rounded);
  *Hob = NewHob;
  return EFI_SUCCESS;
}

}
