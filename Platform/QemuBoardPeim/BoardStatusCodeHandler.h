/** @file
  The board's status-code handler PPI: callbacks registered with it (kept in the
  substitute firmware's callback table) receive every status code the
  Foundation's report-status-code router passes on. The first registration
  starts the replay of the host's reports.
**/
#ifndef VOREL_QEMU_BOARD_STATUS_CODE_HANDLER_H_
#define VOREL_QEMU_BOARD_STATUS_CODE_HANDLER_H_

#include "Base.h"
#include "Platform/QemuBoardPeim/RscHandlerPpi.h"
#include "Ppi/StatusCodeHandler.h"

extern "C" {

extern STATUS_CODE_HANDLER_PPI gBoardStatusCodeHandler;

// The router's callback: passes the status code on to every registered callback.
EFI_STATUS EFIAPI BoardStatusCodeRouted (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId OPTIONAL,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  );

}

#endif
