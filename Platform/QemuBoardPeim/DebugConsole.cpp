/** @file
  Text and hexadecimal on QEMU's debug console.
**/
#include "Platform/QemuBoardPeim/DebugConsole.h"

#include "Library/ProcessorInstructions.h"

namespace {

// Text and hex alike leave one byte at a time through a single output port, and byte dumps reuse
// the two-digit hex writer.
constexpr CHAR8 kHexDigits[] = "0123456789ABCDEF";
constexpr UINTN kBitsPerDigit = 4;
constexpr UINT32 kDigitMask = 0xF;

}

extern "C" {

VOID EFIAPI DebugConsoleWriteText (IN CONST CHAR8 *Text)
{
  for (; *Text != '\0'; Text++) {
    CpuIoWrite8 (DEBUG_CONSOLE_PORT, (UINT8)*Text);
  }
}

VOID EFIAPI DebugConsoleWriteHex (IN UINT32 Value, IN UINTN Digits)
{
  while (Digits > 0) {
    Digits--;
    // Digits is already lowered here: 0x2F with two digits shifts by 4 for '2', then by 0 for 'F'.
    // Above 8 digits the shift would reach Value's width.
    CpuIoWrite8 (DEBUG_CONSOLE_PORT, (UINT8)kHexDigits[(Value >> (Digits * kBitsPerDigit)) & kDigitMask]);
  }
}

VOID EFIAPI DebugConsoleWriteBytes (IN CONST VOID *Bytes, IN UINTN Length)
{
  CONST UINT8 *Byte = (CONST UINT8 *)Bytes;
  for (UINTN Index = 0; Index < Length; Index++) {
    DebugConsoleWriteHex (Byte[Index], 2);
  }
}

}
