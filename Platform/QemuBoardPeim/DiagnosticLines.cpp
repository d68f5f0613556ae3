/** @file
  Diagnostics records as debug-console lines: the prefix, the kind and the
  record's size in hexadecimal, then its bytes (at most a log entry's worth,
  as the platform's listener keeps them).
**/
#include "Platform/QemuBoardPeim/DiagnosticLines.h"

#include "Platform/Firmware/DiagnosticRecordKind.h"
#include "Platform/QemuBoardPeim/BoardLines.h"
#include "Platform/QemuBoardPeim/DebugConsole.h"

extern "C" {

VOID EFIAPI BoardWriteDiagnosticLine (IN EFI_STATUS_CODE_VALUE Value, IN CONST EFI_STATUS_CODE_DATA *Data OPTIONAL)
{
  CONST UINT32 Kind = DiagnosticRecordKind (Value, Data);
  if (Kind == NOT_A_DIAGNOSTIC_RECORD) {
    return;
  }

  CONST UINT32 Kept = (Data->Size < DIAGNOSTIC_LOG_MAXIMUM_RECORD) ? Data->Size : DIAGNOSTIC_LOG_MAXIMUM_RECORD;
  DebugConsoleWriteText (BOARD_LINE_DIAGNOSTIC);
  DebugConsoleWriteHex (Kind, 8);
  DebugConsoleWriteText (" ");
  DebugConsoleWriteHex (Kept, 4);
  DebugConsoleWriteText (" ");
  DebugConsoleWriteBytes ((CONST UINT8 *)Data + Data->HeaderSize, Kept);
  DebugConsoleWriteText ("\n");
}

}
