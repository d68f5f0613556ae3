/** @file
  The services' ReportStatusCode member: the relay from a report to the platform's
  consumers of status codes.

  Each report goes first to the platform listener, when one is hooked in, then to
  every callback registered with the status-code handler PPI, in registration
  order. Listener and callbacks alike are called with the callback argument order
  of Ppi/StatusCodeHandler.h:
    (Type, Value, Data, Instance, CallerId)
  where Data is the report's data block exactly as the reporter passed it (null
  included). Their results are not looked at; the relay answers EFI_SUCCESS.
  While gPeiFoundationConfiguration.StatusCodeServiceAbsent is set it answers
  EFI_NOT_AVAILABLE_YET and calls nobody. A report made from inside a callback is
  relayed in full before the outer relay goes on to the next callback.
**/
#ifndef VOREL_PLATFORM_STATUS_CODE_RELAY_H_
#define VOREL_PLATFORM_STATUS_CODE_RELAY_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Ppi/StatusCodeHandler.h"

typedef struct {
  // The platform's own consumer, called before the registered callbacks; null for none.
  STATUS_CODE_CALLBACK  Listener;
  // Reports relayed (not those answered EFI_NOT_AVAILABLE_YET).
  UINT32                Relayed;
} STATUS_CODE_RELAY_STORAGE;

static_assert (offsetof (STATUS_CODE_RELAY_STORAGE, Relayed) == 4, "Relayed at 4");

extern "C" {

extern STATUS_CODE_RELAY_STORAGE gStatusCodeRelay;

// Unhooks the listener and clears the count.
VOID EFIAPI StatusCodeRelayReset (VOID);

// Hooks Listener (null: none) into the relay, in place of any earlier one.
VOID EFIAPI StatusCodeRelaySetListener (IN STATUS_CODE_CALLBACK Listener);

EFI_STATUS EFIAPI FoundationReportStatusCode (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId OPTIONAL,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  );

}

#endif
