/** @file
  The status-code handler PPI: Register, answering as the Foundation is configured
  to, and its installation.
**/
#include "Platform/Firmware/StatusCodeHandlerPpi.h"

#include "Platform/Firmware/PeiFoundationConfiguration.h"

namespace {

CONST STATUS_CODE_HANDLER_PPI mStatusCodeHandlerPpi = { StatusCodeHandlerRegister };

// A list of one, hence both flags. It has static storage because the PPI database keeps its
// address; the casts only fit the descriptor's non-const pointers.
CONST EFI_PEI_PPI_DESCRIPTOR mStatusCodeHandlerPpiDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gStatusCodeHandlerPpiGuid),
  const_cast<STATUS_CODE_HANDLER_PPI *>(&mStatusCodeHandlerPpi)
};

}

extern "C" {

EFI_STATUS EFIAPI StatusCodeHandlerInstall (IN CONST EFI_PEI_SERVICES **PeiServices)
{
  return (*PeiServices)->InstallPpi (PeiServices, &mStatusCodeHandlerPpiDescriptor);
}

EFI_STATUS EFIAPI StatusCodeHandlerRegister (IN STATUS_CODE_CALLBACK Callback)
{
  // Counted before any decision, so refused calls show up too.
  gStatusCodeHandler.RegisterCalls++;

  EFI_STATUS Answer = gPeiFoundationConfiguration.RegisterStatus;
  // A configured error wins before Callback is looked at, so even a null callback gets that error.
  if (EFI_ERROR (Answer)) {
    return Answer;
  }

  CONST EFI_STATUS Kept = StatusCodeCallbacksAdd (Callback);
  // A refusal by the table replaces a configured success or warning.
  return EFI_ERROR (Kept) ? Kept : Answer;
}

}
