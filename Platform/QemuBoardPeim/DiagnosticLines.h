/** @file
  The module's debug message and assertion records as lines on the debug
  console, written as the router hands them to the board: on QEMU they reach
  no listener of ours, so the host reads them from the console, in order with
  the event records.
**/
#ifndef VOREL_QEMU_BOARD_DIAGNOSTIC_LINES_H_
#define VOREL_QEMU_BOARD_DIAGNOSTIC_LINES_H_

#include "Base.h"
#include "Pi/StatusCode.h"

extern "C" {

// Writes a line for a report that carries a diagnostics record; nothing for any other.
VOID EFIAPI BoardWriteDiagnosticLine (IN EFI_STATUS_CODE_VALUE Value, IN CONST EFI_STATUS_CODE_DATA *Data OPTIONAL);

}

#endif
