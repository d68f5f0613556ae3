/** @file
  ReportStatusCode: every report to the listener, then to every registered callback.
**/
#include "Platform/Firmware/StatusCodeRelay.h"

#include "Platform/Firmware/PeiFoundationConfiguration.h"
#include "Platform/Firmware/StatusCodeCallbacks.h"

extern "C" {

STATUS_CODE_RELAY_STORAGE gStatusCodeRelay;

// Leaves the callbacks registered with the handler PPI in place; StatusCodeHandlerReset clears
// those.
VOID EFIAPI StatusCodeRelayReset (VOID)
{
  gStatusCodeRelay.Listener = nullptr;
  gStatusCodeRelay.Relayed  = 0;
}

VOID EFIAPI StatusCodeRelaySetListener (IN STATUS_CODE_CALLBACK Listener)
{
  gStatusCodeRelay.Listener = Listener;
}

EFI_STATUS EFIAPI FoundationReportStatusCode (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId OPTIONAL,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  )
{
  (VOID)PeiServices;
  // Read on every report and tested before the count, so a refused report leaves Relayed
  // unchanged.
  if (gPeiFoundationConfiguration.StatusCodeServiceAbsent != 0) {
    return EFI_NOT_AVAILABLE_YET;
  }

  // Counted before anyone is called: a report made from inside a callback adds its own count while
  // the outer one is still being relayed.
  gStatusCodeRelay.Relayed++;
  if (gStatusCodeRelay.Listener != nullptr) {
    gStatusCodeRelay.Listener (Type, Value, Data, Instance, CallerId);
  }
  // Runs after the listener, so the listener has seen a report before a callback can make further
  // ones.
  StatusCodeCallbacksCallEach (Type, Value, Data, Instance, CallerId);

  return EFI_SUCCESS;
}

}
