/** @file
  QEMU's debug console: every byte written to its port appears on the host, in
  the file or character device the console is connected to.
**/
#ifndef VOREL_QEMU_BOARD_DEBUG_CONSOLE_H_
#define VOREL_QEMU_BOARD_DEBUG_CONSOLE_H_

#include "Base.h"

// The port QEMU's debug console answers at (-global isa-debugcon.iobase=0x402).
#define DEBUG_CONSOLE_PORT  0x402

extern "C" {

// Writes the zero-terminated Text.
VOID EFIAPI DebugConsoleWriteText (IN CONST CHAR8 *Text);
// Writes Value as Digits upper-case hexadecimal digits, most significant first.
VOID EFIAPI DebugConsoleWriteHex (IN UINT32 Value, IN UINTN Digits);
// Writes each of Length bytes as two hexadecimal digits.
VOID EFIAPI DebugConsoleWriteBytes (IN CONST VOID *Bytes, IN UINTN Length);

}

#endif
