/** @file
  The platform's status-code handler PPI: Register keeps callbacks in a fixed
  table, in registration order, and the relay (StatusCodeRelay.h) calls each of
  them for every report.

  Register answers what gPeiFoundationConfiguration.RegisterStatus says: an error
  refuses the callback; success or a warning registers it and is returned as it
  stands. A null callback is refused with EFI_INVALID_PARAMETER, a full table with
  EFI_OUT_OF_RESOURCES. The same callback may be registered more than once.
**/
#ifndef VOREL_PLATFORM_STATUS_CODE_HANDLER_PPI_H_
#define VOREL_PLATFORM_STATUS_CODE_HANDLER_PPI_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Ppi/StatusCodeHandler.h"

#define STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS  8

typedef struct {
  // Callbacks held, in Callbacks[0 .. Count - 1].
  UINT32                Count;
  // Every call of Register, refused ones included.
  UINT32                RegisterCalls;
  STATUS_CODE_CALLBACK  Callbacks[STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS];
} STATUS_CODE_HANDLER_STORAGE;

static_assert (offsetof (STATUS_CODE_HANDLER_STORAGE, RegisterCalls) == 4, "RegisterCalls at 4");
static_assert (offsetof (STATUS_CODE_HANDLER_STORAGE, Callbacks) == 8, "Callbacks at 8");

extern "C" {

extern STATUS_CODE_HANDLER_STORAGE gStatusCodeHandler;

// Forgets every callback and every Register call.
VOID EFIAPI StatusCodeHandlerReset (VOID);

// Installs the handler PPI in the Foundation's PPI database.
EFI_STATUS EFIAPI StatusCodeHandlerInstall (IN CONST EFI_PEI_SERVICES **PeiServices);

// The PPI's Register member.
EFI_STATUS EFIAPI StatusCodeHandlerRegister (IN STATUS_CODE_CALLBACK Callback);

}

#endif
