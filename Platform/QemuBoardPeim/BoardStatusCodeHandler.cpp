/** @file
  The board's status-code handler: the callback table, fed by the router, which
  also writes each of the module's diagnostics records it sees to the console.
**/
#include "Platform/QemuBoardPeim/BoardStatusCodeHandler.h"

#include "Platform/Firmware/StatusCodeCallbacks.h"
#include "Platform/Firmware/WorkerResultLog.h"
#include "Platform/QemuBoardPeim/BoardClock.h"
#include "Platform/QemuBoardPeim/BoardLines.h"
#include "Platform/QemuBoardPeim/DiagnosticLines.h"
#include "Platform/QemuBoardPeim/ReportReplay.h"

namespace {

EFI_STATUS EFIAPI Register (IN STATUS_CODE_CALLBACK Callback)
{
  CONST EFI_STATUS Status = StatusCodeCallbacksAdd (Callback);
  // The module registers from its entry; its worker then sees the host's
  // reports as it would see any component's, through ReportStatusCode, with
  // its answers kept by the worker-result log.
  if (!EFI_ERROR (Status) && (gStatusCodeHandler.Count == 1)) {
    WorkerResultLogWrapCallbacks ();
    BoardWriteClockLine (BOARD_CLOCK_AFTER);
    ReplayHostReports ();
    BoardWriteClockLine (BOARD_CLOCK_END);
  }
  return Status;
}

}

extern "C" {

STATUS_CODE_HANDLER_PPI gBoardStatusCodeHandler = { Register };

EFI_STATUS EFIAPI BoardStatusCodeRouted (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId OPTIONAL,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  )
{
  (VOID)PeiServices;
  BoardWriteDiagnosticLine (Value, Data);
  StatusCodeCallbacksCallEach (Type, Value, Data, Instance, CallerId);
  return EFI_SUCCESS;
}

}
