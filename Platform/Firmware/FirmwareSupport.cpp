/** @file
  Byte copy, fill and GUID comparison for the substitute firmware.
**/
#include "Platform/Firmware/FirmwareSupport.h"

namespace {

// Multiplied by a byte, gives a word with that byte in each of its four lanes.
constexpr UINT32 kOneInEveryByte = 0x01010101u;

}

extern "C" {

// Both go a 32-bit word at a time, then by bytes: on the emulated machine every
// guest store has a price.
VOID EFIAPI FirmwareCopyBytes (OUT VOID *Destination, IN CONST VOID *Source, IN UINTN Length)
{
  UINT8        *To   = (UINT8 *)Destination;
  CONST UINT8  *From = (CONST UINT8 *)Source;
  for (; Length >= sizeof (UINT32); Length -= sizeof (UINT32)) {
    *(UNALIGNED_UINT32 *)To = *(CONST UNALIGNED_UINT32 *)From;
    To                     += sizeof (UINT32);
    From                   += sizeof (UINT32);
  }

  for (; Length > 0; Length--) {
    *To++ = *From++;
  }
}

VOID EFIAPI FirmwareFillBytes (OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value)
{
  CONST UINT32  Word  = Value * kOneInEveryByte;
  UINT8         *Byte = (UINT8 *)Buffer;
  for (; Length >= sizeof (UINT32); Length -= sizeof (UINT32)) {
    *(UNALIGNED_UINT32 *)Byte = Word;
    Byte                     += sizeof (UINT32);
  }

  for (; Length > 0; Length--) {
    *Byte++ = Value;
  }
}

BOOLEAN EFIAPI FirmwareSameGuid (IN CONST EFI_GUID *First, IN CONST EFI_GUID *Second)
{
  CONST UINT8 *Left  = (CONST UINT8 *)First;
  CONST UINT8 *Right = (CONST UINT8 *)Second;
  for (UINTN Index = 0; Index < sizeof (EFI_GUID); Index++) {
    if (Left[Index] != Right[Index]) {
      return FALSE;
    }
  }

  return TRUE;
}

}
