/** @file
  Base helpers: ASCII strings, 64-bit arithmetic for a 32-bit processor,
  unaligned access, GUID compare and copy, and BCD conversion.
**/
#ifndef VOREL_BASE_SUPPORT_H_
#define VOREL_BASE_SUPPORT_H_

#include "Base.h"
#include "Uefi/EfiGuid.h"

extern "C" {

// Number of bytes before the terminating zero.
UINTN EFIAPI AsciiStrLen (IN CONST CHAR8 *String);

// Length plus the terminating zero.
UINTN EFIAPI AsciiStrSize (IN CONST CHAR8 *String);

// Copies Source up to and including its zero; the caller guarantees room.
CHAR8 * EFIAPI AsciiStrCopy (OUT CHAR8 *Destination, IN CONST CHAR8 *Source);

// 64-bit product of a 64-bit and a 32-bit value, higher bits dropped.
UINT64 EFIAPI MultU64x32 (IN UINT64 Multiplicand, IN UINT32 Multiplier);

// 64-bit quotient of a 64-bit value by a 32-bit divisor, with its remainder.
UINT64 EFIAPI DivU64x32Remainder (IN UINT64 Dividend, IN UINT32 Divisor, OUT UINT32 *Remainder OPTIONAL);

UINT64 EFIAPI ReadUnaligned64 (IN CONST VOID *Buffer);
UINT64 EFIAPI WriteUnaligned64 (OUT VOID *Buffer, IN UINT64 Value);

// GUIDs are compared and copied as two 64-bit halves, without alignment.
BOOLEAN EFIAPI CompareGuid (IN CONST EFI_GUID *Guid1, IN CONST EFI_GUID *Guid2);
EFI_GUID * EFIAPI CopyGuid (OUT EFI_GUID *DestinationGuid, IN CONST EFI_GUID *SourceGuid);

UINT8 EFIAPI BcdToDecimal (IN UINT8 Value);
UINT8 EFIAPI DecimalToBcd (IN UINT8 Value);

}

#endif
