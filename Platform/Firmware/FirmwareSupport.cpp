/** @file
  Byte copy, fill and GUID comparison for the substitute firmware.
**/
#include "Platform/Firmware/FirmwareSupport.h"

extern "C" {

VOID EFIAPI FirmwareCopyBytes (OUT VOID *Destination, IN CONST VOID *Source, IN UINTN Length)
{
  UINT8        *To   = (UINT8 *)Destination;
  CONST UINT8  *From = (CONST UINT8 *)Source;
  for (UINTN Index = 0; Index < Length; Index++) {
    To[Index] = From[Index];
  }
}

VOID EFIAPI FirmwareFillBytes (OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value)
{
  UINT8 *Byte = (UINT8 *)Buffer;
  for (UINTN Index = 0; Index < Length; Index++) {
    Byte[Index] = Value;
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
