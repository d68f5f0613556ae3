/** @file
  Reading QEMU's clock registers for the host.
**/
#include "Platform/QemuBoardPeim/BoardClock.h"

#include "Library/ProcessorInstructions.h"
#include "Platform/QemuBoardPeim/BoardLines.h"
#include "Platform/QemuBoardPeim/DebugConsole.h"

namespace {

constexpr UINT16 kClockIndexPort = 0x70;
constexpr UINT16 kClockDataPort = 0x71;
// Registers 0x00 (seconds) to 0x0D (register D), then the century.
constexpr UINT8 kTimeAndControlCount = 0x0E;
constexpr UINT8 kCenturyRegister = 0x32;

UINT8 ReadClock (UINT8 Register)
{
  CpuIoWrite8 (kClockIndexPort, Register);
  return CpuIoRead8 (kClockDataPort);
}

}

extern "C" {

VOID EFIAPI BoardWriteClockLine (IN CONST CHAR8 *What)
{
  DebugConsoleWriteText (BOARD_LINE_BOARD);
  DebugConsoleWriteText (What);
  DebugConsoleWriteText (" ");
  for (UINT8 Register = 0; Register < kTimeAndControlCount; Register++) {
    DebugConsoleWriteHex (ReadClock (Register), 2);
  }
  DebugConsoleWriteHex (ReadClock (kCenturyRegister), 2);
  DebugConsoleWriteText ("\n");
}

}
