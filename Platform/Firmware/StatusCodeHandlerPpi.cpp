/** @file
  The status-code handler PPI: the callback table behind Register.
**/
#include "Platform/Firmware/StatusCodeHandlerPpi.h"

#include "Platform/Firmware/FirmwareSupport.h"
#include "Platform/Firmware/PeiFoundationConfiguration.h"

extern "C" {

STATUS_CODE_HANDLER_STORAGE gStatusCodeHandler;

}

namespace {

CONST STATUS_CODE_HANDLER_PPI mStatusCodeHandlerPpi = { StatusCodeHandlerRegister };

CONST EFI_PEI_PPI_DESCRIPTOR mStatusCodeHandlerPpiDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gStatusCodeHandlerPpiGuid),
  const_cast<STATUS_CODE_HANDLER_PPI *>(&mStatusCodeHandlerPpi)
};

}

extern "C" {

VOID EFIAPI StatusCodeHandlerReset (VOID)
{
  FirmwareFillBytes (&gStatusCodeHandler, sizeof (gStatusCodeHandler), 0);
}

EFI_STATUS EFIAPI StatusCodeHandlerInstall (IN CONST EFI_PEI_SERVICES **PeiServices)
{
  return (*PeiServices)->InstallPpi (PeiServices, &mStatusCodeHandlerPpiDescriptor);
}

EFI_STATUS EFIAPI StatusCodeHandlerRegister (IN STATUS_CODE_CALLBACK Callback)
{
  gStatusCodeHandler.RegisterCalls++;

  EFI_STATUS Answer = gPeiFoundationConfiguration.RegisterStatus;
  if (EFI_ERROR (Answer)) {
    return Answer;
  }

  if (Callback == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if (gStatusCodeHandler.Count == STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS) {
    return EFI_OUT_OF_RESOURCES;
  }

  gStatusCodeHandler.Callbacks[gStatusCodeHandler.Count++] = Callback;
  return Answer;
}

}
