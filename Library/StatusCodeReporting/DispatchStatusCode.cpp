/** @file
  Hands a report to the PEI services' status-code relay, when the property
  mask lets its kind through, and to the fallback hooks while no status-code
  service exists yet.
**/
#include "Library/ServicesTableLocator.h"
#include "Library/StatusCodeReporting.h"

namespace {

// Only the low byte of the type decides the kind; the severity bits are ignored.
BOOLEAN KindIsReported (EFI_STATUS_CODE_TYPE Type)
{
  switch (Type & EFI_STATUS_CODE_TYPE_MASK) {
    case EFI_PROGRESS_CODE:
      return ProgressCodesEnabled ();
    case EFI_ERROR_CODE:
      return ErrorCodesEnabled ();
    case EFI_DEBUG_CODE:
      return DebugCodesEnabled ();
    default:
      return FALSE;
  }
}

EFI_STATUS ReportThroughFallback (
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data
  )
{
  EFI_STATUS  Status = FallbackStatusCodeInit ();
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return FallbackStatusCodeReport (Type, Value, Instance, CallerId, Data);
}

}

extern "C" EFI_STATUS EFIAPI DispatchStatusCode (
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data
  )
{
  if (!KindIsReported (Type)) {
    return EFI_UNSUPPORTED;
  }

  // Without a services pointer there is no relay to call: the report takes the
  // same road as one made before the relay exists. The pointer is read without its
  // assertion, whose own report would come back here and assert again without end.
  CONST EFI_PEI_SERVICES  **PeiServices = ReadPublishedPeiServicesPointer ();
  if (PeiServices == nullptr) {
    return ReportThroughFallback (Type, Value, Instance, CallerId, Data);
  }

  EFI_STATUS  Status = (*PeiServices)->ReportStatusCode (PeiServices, Type, Value, Instance, CallerId, Data);
  if (Status != EFI_NOT_AVAILABLE_YET) {
    return Status;
  }

  return ReportThroughFallback (Type, Value, Instance, CallerId, Data);
}
