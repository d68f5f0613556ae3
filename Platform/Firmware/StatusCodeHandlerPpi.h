/** @file
  The platform's status-code handler PPI: Register keeps callbacks in the table
  of StatusCodeCallbacks.h, in registration order, and the relay
  (StatusCodeRelay.h) calls each of them for every report.

  Register answers what gPeiFoundationConfiguration.RegisterStatus says: an error
  refuses the callback; success or a warning registers it and is returned as it
  stands. A null callback is refused with EFI_INVALID_PARAMETER, a full table with
  EFI_OUT_OF_RESOURCES. The same callback may be registered more than once.
**/
#ifndef VOREL_PLATFORM_STATUS_CODE_HANDLER_PPI_H_
#define VOREL_PLATFORM_STATUS_CODE_HANDLER_PPI_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Platform/Firmware/StatusCodeCallbacks.h"
#include "Ppi/StatusCodeHandler.h"

extern "C" {

// Installs the handler PPI in the Foundation's PPI database.
EFI_STATUS EFIAPI StatusCodeHandlerInstall (IN CONST EFI_PEI_SERVICES **PeiServices);

// The PPI's Register member.
EFI_STATUS EFIAPI StatusCodeHandlerRegister (IN STATUS_CODE_CALLBACK Callback);

}

#endif
