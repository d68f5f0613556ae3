/** @file
  The board's status-code handler: a list of callbacks fed by the router, which
  also writes each of the module's diagnostics records it sees to the console.
**/
#include "Platform/QemuBoardPeim/BoardStatusCodeHandler.h"

#include "Platform/QemuBoardPeim/BoardClock.h"
#include "Platform/QemuBoardPeim/BoardLines.h"
#include "Platform/QemuBoardPeim/DiagnosticLines.h"
#include "Platform/QemuBoardPeim/ReportReplay.h"

namespace {

STATUS_CODE_CALLBACK mCallbacks[BOARD_HANDLER_CAPACITY];
UINTN                mCallbackCount;
// Calls of the handler under way: a callback's own reports come back nested.
UINTN                mDepth;

EFI_STATUS EFIAPI Register (IN STATUS_CODE_CALLBACK Callback)
{
  if (Callback == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (mCallbackCount == BOARD_HANDLER_CAPACITY) {
    return EFI_OUT_OF_RESOURCES;
  }
  mCallbacks[mCallbackCount++] = Callback;
  // The module registers from its entry; its worker then sees the host's
  // reports as it would see any component's, through ReportStatusCode.
  if (mCallbackCount == 1) {
    BoardWriteClockLine (BOARD_CLOCK_AFTER);
    ReplayHostReports ();
    BoardWriteClockLine (BOARD_CLOCK_END);
  }
  return EFI_SUCCESS;
}

}

extern "C" {

STATUS_CODE_HANDLER_PPI gBoardStatusCodeHandler = { Register };
EFI_STATUS              gBoardOutermostResult;
BOOLEAN                 gBoardOutermostReturned;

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
  mDepth++;
  for (UINTN Index = 0; Index < mCallbackCount; Index++) {
    CONST EFI_STATUS Result = mCallbacks[Index] (Type, Value, Data, Instance, CallerId);
    if ((mDepth == 1) && (Index == 0)) {
      gBoardOutermostResult   = Result;
      gBoardOutermostReturned = TRUE;
    }
  }
  mDepth--;
  return EFI_SUCCESS;
}

}
