/** @file
  Recording wrappers around the status-code handler's callbacks, one per slot.
**/
#include "Platform/Firmware/WorkerResultLog.h"
#include "Platform/Firmware/StatusCodeCallbacks.h"

extern "C" {

WORKER_RESULT_LOG gWorkerResultLog;

}

namespace {

// The original callback of each slot, which that slot's wrapper calls. Resetting the log leaves
// these alone, so the wrappers keep working from report to report.
STATUS_CODE_CALLBACK  mWrappedCallbacks[STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS];

VOID KeepResult (IN EFI_STATUS Status)
{
  WORKER_RESULT_LOG *Log = &gWorkerResultLog;
  // Count goes on past the capacity while Results stops: after 33 answers Count is 33 and the last
  // one is not stored.
  if (Log->Count < WORKER_RESULT_LOG_CAPACITY) {
    Log->Results[Log->Count] = Status;
  }
  Log->Count++;
  // The caller has already lowered Depth, so 0 means no other wrapped callback is running. With
  // several callbacks registered, the last one to return sets OutermostResult.
  if (Log->Depth == 0) {
    Log->OutermostReturned = 1;
    Log->OutermostResult   = Status;
  }
}

// A callback receives no context argument, so the slot is fixed at compile time and each slot has
// a wrapper function of its own.
template <UINT32 Slot>
EFI_STATUS EFIAPI RecordingCallback (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value,
  IN CONST VOID             *Data,
  IN UINT32                 Instance,
  IN CONST EFI_GUID         *CallerId
  )
{
  gWorkerResultLog.Depth++;
  EFI_STATUS Status = mWrappedCallbacks[Slot] (Type, Value, Data, Instance, CallerId);
  // Must come before KeepResult, which would otherwise never see Depth 0 and never record an
  // outermost answer.
  gWorkerResultLog.Depth--;
  KeepResult (Status);
  return Status;
}

constexpr STATUS_CODE_CALLBACK  mRecordingCallbacks[] = {
  RecordingCallback<0>, RecordingCallback<1>, RecordingCallback<2>, RecordingCallback<3>,
  RecordingCallback<4>, RecordingCallback<5>, RecordingCallback<6>, RecordingCallback<7>,
};

static_assert (sizeof (mRecordingCallbacks) / sizeof (mRecordingCallbacks[0]) == STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS,
  "one wrapper per callback slot");

}

extern "C" {

VOID EFIAPI WorkerResultLogWrapCallbacks (VOID)
{
  for (UINT32 Slot = 0; Slot < gStatusCodeHandler.Count && Slot < STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS; Slot++) {
    // A slot already holding its wrapper is skipped; wrapping it again would store the wrapper as
    // its own target and recurse without end.
    if (gStatusCodeHandler.Callbacks[Slot] != mRecordingCallbacks[Slot]) {
      mWrappedCallbacks[Slot]            = gStatusCodeHandler.Callbacks[Slot];
      gStatusCodeHandler.Callbacks[Slot] = mRecordingCallbacks[Slot];
    }
  }
  WorkerResultLogReset ();
}

// Call it only while no wrapped callback is running: Depth restarts at 0, and a wrapper still to
// return would take it below zero.
VOID EFIAPI WorkerResultLogReset (VOID)
{
  gWorkerResultLog.Depth             = 0;
  gWorkerResultLog.OutermostReturned = 0;
  gWorkerResultLog.OutermostResult   = EFI_SUCCESS;
  gWorkerResultLog.Count             = 0;
}

}
