/** @file
  The QEMU board's PEIM: it registers with the Foundation's report-status-code
  router and installs the two platform PPIs the event worker needs, the
  status-code handler fed by the router and the event log on the debug console.
**/
#include "Base.h"
#include "Pi/PeiServices.h"
#include "Platform/QemuBoardPeim/BoardClock.h"
#include "Platform/QemuBoardPeim/BoardLines.h"
#include "Platform/QemuBoardPeim/BoardStatusCodeHandler.h"
#include "Platform/QemuBoardPeim/DebugConsole.h"
#include "Platform/QemuBoardPeim/DebugConsoleEventLog.h"
#include "Platform/QemuBoardPeim/RscHandlerPpi.h"
#include "Ppi/EventLog.h"
#include "Ppi/StatusCodeHandler.h"

namespace {

EFI_GUID mHandlerGuid  = gStatusCodeHandlerPpiGuid;
EFI_GUID mEventLogGuid = gEventLogPpiGuid;

CONST EFI_PEI_PPI_DESCRIPTOR mPlatformPpis[] = {
  { EFI_PEI_PPI_DESCRIPTOR_PPI, &mHandlerGuid, &gBoardStatusCodeHandler },
  { EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &mEventLogGuid, &gDebugConsoleEventLog },
};

VOID WriteStatusLine (CONST CHAR8 *What, EFI_STATUS Status)
{
  DebugConsoleWriteText (BOARD_LINE_BOARD);
  DebugConsoleWriteText (What);
  DebugConsoleWriteHex (Status, 8);
  DebugConsoleWriteText ("\n");
}

}

extern "C" EFI_STATUS EFIAPI QemuBoardPeimEntry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  (VOID)FileHandle;
  BoardWriteClockLine (BOARD_CLOCK_BEFORE);
  EFI_PEI_RSC_HANDLER_PPI *Router = nullptr;
  EFI_STATUS Status = (*PeiServices)->LocatePpi (PeiServices, &gEfiPeiRscHandlerPpiGuid, 0, nullptr, (VOID **)&Router);
  if (!EFI_ERROR (Status)) {
    Status = Router->Register (BoardStatusCodeRouted);
  }
  WriteStatusLine (BOARD_OUTCOME_ROUTER, Status);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  return (*PeiServices)->InstallPpi (PeiServices, mPlatformPpis);
}
