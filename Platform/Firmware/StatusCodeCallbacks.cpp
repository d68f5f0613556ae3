/** @file
  The status-code handler's callback table.
**/
#include "Platform/Firmware/StatusCodeCallbacks.h"

#include "Platform/Firmware/FirmwareSupport.h"

extern "C" {

STATUS_CODE_HANDLER_STORAGE gStatusCodeHandler;

// Zeroing Count is what empties the table, since callers stop at Count; RegisterCalls restarts
// with it.
VOID EFIAPI StatusCodeHandlerReset (VOID)
{
  FirmwareFillBytes (&gStatusCodeHandler, sizeof (gStatusCodeHandler), 0);
}

}
