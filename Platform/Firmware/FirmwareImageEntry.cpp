/** @file
  The entry of the firmware image that runs beside the module in the emulator:
  it plays the PEI Foundation's part for one boot, as described by the block the
  emulator placed, and reports back through the block's results.
**/
#include "Base.h"
#include "Pi/PeiServices.h"
#include "Platform/Firmware/EventLogPpi.h"
#include "Platform/Firmware/EventReporter.h"
#include "Platform/Firmware/FirmwareSupport.h"
#include "Platform/Firmware/FirmwareImageEntry.h"
#include "Platform/Firmware/PeiFoundation.h"
#include "Platform/Firmware/ReportReplayStep.h"
#include "Platform/Firmware/StatusCodeHandlerPpi.h"
#include "Platform/Firmware/StatusCodeListener.h"
#include "Platform/Firmware/StatusCodeRelay.h"
#include "Platform/Firmware/WorkerResultLog.h"

typedef EFI_STATUS (EFIAPI *PEIM_ENTRY_POINT)(IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);

namespace {

UINT32 StageCapacity (IN CONST FIRMWARE_IMAGE_BLOCK *Block)
{
  if (Block->EventLogCapacity == FIRMWARE_IMAGE_EVENT_LOG_FULL) {
    return 0;
  }

  return (Block->EventLogCapacity == 0) ? EVENT_LOG_MAXIMUM_ENTRIES : Block->EventLogCapacity;
}

// Hands the logs of a stage to the host, then empties them for the next.
VOID EndStage (IN CONST FIRMWARE_IMAGE_BLOCK *Block, IN UINT32 Stage, IN UINT32 Index)
{
  FirmwareImageCheckpoint (Stage, Index);
  EventLogReset (StageCapacity (Block));
  DiagnosticLogReset ();
}

EFI_STATUS Boot (IN CONST FIRMWARE_IMAGE_BLOCK *Block, OUT FIRMWARE_IMAGE_RESULTS *Results)
{
  Results->FoundationStatus = PeiFoundationStart ();
  if (EFI_ERROR (Results->FoundationStatus)) {
    return FIRMWARE_IMAGE_FOUNDATION_FAILED;
  }
  if (Block->InstallEventLog != 0) {
    Results->EventLogStatus = EventLogInstall (PeiFoundationServicesPointer ());
    if (EFI_ERROR (Results->EventLogStatus)) {
      return FIRMWARE_IMAGE_FOUNDATION_FAILED;
    }
  }
  if (Block->HookListener != 0) {
    StatusCodeRelaySetListener (StatusCodeListenerReceive);
  }
  return EFI_SUCCESS;
}

VOID Replay (IN CONST FIRMWARE_IMAGE_REPORT *Report, OUT FIRMWARE_IMAGE_REPORT_RESULT *Result)
{
  // The reporter gets its own copy of the request, on this stack, as it always
  // has: every stage's measured stack depth includes this frame.
  EVENT_REPORT  Request;
  FirmwareCopyBytes (&Request, &Report->Request, sizeof (Request));

  Result->ReportStatus   = ReplayReportStep (PeiFoundationServicesPointer, &Request, (CONST VOID *)(UINTN)Report->Payload,
                             Report->PayloadLength, &Result->PayloadStatus);
  Result->WorkerReturned = gWorkerResultLog.OutermostReturned;
  Result->WorkerResult   = gWorkerResultLog.OutermostResult;
  Result->Returned       = 1;
}

}  // namespace

extern "C" {

__attribute__ ((noinline)) void FirmwareImageCheckpoint (uint32_t Stage, uint32_t Index)
{
  // Kept as a real call with its arguments in place, for the host to hook.
  __asm__ __volatile__ ("" : : "r" (Stage), "r" (Index) : "memory");
}

EFI_STATUS EFIAPI FirmwareImageEntry (IN CONST FIRMWARE_IMAGE_BLOCK *Block)
{
  if (Block == NULL || Block->Signature != FIRMWARE_IMAGE_BLOCK_SIGNATURE || Block->ModuleEntry == 0 ||
      Block->Results == 0 || (Block->ReportCount != 0 && (Block->Reports == 0 || Block->ReportResults == 0)))
  {
    return FIRMWARE_IMAGE_BAD_BLOCK;
  }
  FIRMWARE_IMAGE_RESULTS        *Results       = (FIRMWARE_IMAGE_RESULTS *)(UINTN)Block->Results;
  CONST FIRMWARE_IMAGE_REPORT   *Reports       = (CONST FIRMWARE_IMAGE_REPORT *)(UINTN)Block->Reports;
  FIRMWARE_IMAGE_REPORT_RESULT  *ReportResults = (FIRMWARE_IMAGE_REPORT_RESULT *)(UINTN)Block->ReportResults;

  EFI_STATUS Status = Boot (Block, Results);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  EndStage (Block, FIRMWARE_IMAGE_STAGE_BOOTED, 0);

  PEIM_ENTRY_POINT ModuleEntry = (PEIM_ENTRY_POINT)(UINTN)Block->ModuleEntry;
  Results->StartStatus   = ModuleEntry (NULL, PeiFoundationServicesPointer ());
  Results->StartReturned = 1;
  Results->Registered    = gStatusCodeHandler.Count;
  WorkerResultLogWrapCallbacks ();
  EndStage (Block, FIRMWARE_IMAGE_STAGE_MODULE_STARTED, 0);

  for (UINT32 Index = 0; Index < Block->ReportCount; Index++) {
    Replay (&Reports[Index], &ReportResults[Index]);
    Results->ReportsDone = Index + 1;
    EndStage (Block, FIRMWARE_IMAGE_STAGE_REPORT_DONE, Index);
  }
  return EFI_SUCCESS;
}

}
