/** @file
  The few byte helpers of the substitute firmware. The firmware links none of the
  module's libraries (they carry the module's diagnostics), so it keeps its own.
**/
#ifndef VOREL_PLATFORM_FIRMWARE_SUPPORT_H_
#define VOREL_PLATFORM_FIRMWARE_SUPPORT_H_

#include "Base.h"
#include "Uefi/EfiGuid.h"

extern "C" {

// Copies Length bytes forwards; the ranges must not overlap.
VOID EFIAPI FirmwareCopyBytes (OUT VOID *Destination, IN CONST VOID *Source, IN UINTN Length);

// Sets Length bytes of Buffer to Value.
VOID EFIAPI FirmwareFillBytes (OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value);

// TRUE when the two GUIDs hold the same 16 bytes.
BOOLEAN EFIAPI FirmwareSameGuid (IN CONST EFI_GUID *First, IN CONST EFI_GUID *Second);

}

#endif
