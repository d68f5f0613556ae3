/** @file
  Event records as lines on the debug console: the prefix, the record kind and
  size in hexadecimal, then the record's bytes.
**/
#include "Platform/QemuBoardPeim/DebugConsoleEventLog.h"

#include "Platform/QemuBoardPeim/BoardLines.h"
#include "Platform/QemuBoardPeim/DebugConsole.h"

namespace {

EFI_STATUS EFIAPI Log (IN UINT32 RecordKind, IN UINT16 Size, IN CONST VOID *Record)
{
  if ((Record == nullptr) && (Size != 0)) {
    return EFI_INVALID_PARAMETER;
  }
  DebugConsoleWriteText (BOARD_LINE_RECORD);
  DebugConsoleWriteHex (RecordKind, 8);
  DebugConsoleWriteText (" ");
  DebugConsoleWriteHex (Size, 4);
  DebugConsoleWriteText (" ");
  DebugConsoleWriteBytes (Record, Size);
  DebugConsoleWriteText ("\n");
  return EFI_SUCCESS;
}

}

extern "C" {

EVENT_LOG_PPI gDebugConsoleEventLog = { Log };

}
