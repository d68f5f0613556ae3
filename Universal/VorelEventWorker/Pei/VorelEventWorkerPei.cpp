/** @file
  The module's entry, its registration with the status-code handler, and the
  worker that the handler calls for every reported status code.
**/
#include "VorelEventWorkerPei.h"

#include "BuildSettings.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/ServicesTableLocator.h"
#include "Library/SystemTimeLib.h"

namespace {

// The platform has one status-code handler: the first instance of its PPI.
constexpr UINTN STATUS_CODE_HANDLER_PPI_INSTANCE = 0;

// The library start-up routines, in order; here the clock's normalisation alone.
VOID RunStartUpList (EFI_PEI_FILE_HANDLE FileHandle, CONST EFI_PEI_SERVICES **PeiServices)
{
  EFI_STATUS Status = SystemTimeLibConstructor (FileHandle, PeiServices);
  ASSERT_EFI_ERROR (Status);
}

}

extern "C" {

EFI_STATUS EFIAPI PeimEntryPoint (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  if constexpr (PcdMinimumPeiServicesRevision != 0) {
    ASSERT ((*PeiServices)->Hdr.Revision >= PcdMinimumPeiServicesRevision, "(*PeiServices)->Hdr.Revision >= _gPeimRevision");
  }

  // The table's fixed fields first, so it is complete before any code can read it.
  BuildEventDefinitionTable (EventDefinitionTable);
  RunStartUpList (FileHandle, PeiServices);
  return VorelEventWorkerPeiDriverEntryPoint (FileHandle, PeiServices);
}

EFI_STATUS EFIAPI VorelEventWorkerPeiDriverEntryPoint (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  // The services come from the IDT convention, not from the arguments.
  (VOID)FileHandle;
  (VOID)PeiServices;

  DEBUG ((DEBUG_INFO, "%a\n", __func__));

  STATUS_CODE_HANDLER_PPI *Handler = nullptr;
  EFI_STATUS              Status   = LocatePpi (&gStatusCodeHandlerPpiGuid, STATUS_CODE_HANDLER_PPI_INSTANCE, nullptr, (VOID **)&Handler);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Could not find PEI Status Code Handler. PEI VOREL reporting will not work!\n"));
    return EFI_NOT_AVAILABLE_YET;
  }

  Status = Handler->Register (VorelStatusCodeWorkerConsumer);
  if (!EFI_ERROR (Status)) {
    return Status;
  }

  ASSERT_EFI_ERROR (Status);
  DEBUG ((DEBUG_ERROR, "Could not register with PEI Status Code Handler. PEI VOREL reporting will not work!\n"));
  return EFI_NOT_AVAILABLE_YET;
}

EFI_STATUS EFIAPI VorelStatusCodeWorkerConsumer (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value,
  IN CONST VOID             *Data OPTIONAL,
  IN UINT32                 Instance,
  IN CONST EFI_GUID         *CallerId OPTIONAL
  )
{
  // Only the value and the data block matter; the type plays no part.
  (VOID)Type;
  (VOID)Instance;
  (VOID)CallerId;

  CONST EVENT_DEFINITION *Definition = FindEventDefinition (EventDefinitionTable, Value);
  if (Definition == nullptr) {
    return EFI_SUCCESS;
  }

  return LogEventRecord (Definition, Value, Data);
}

}
