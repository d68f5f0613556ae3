/** @file
  What the registered status-code callbacks answer. The relay drops its callbacks'
  results, and the module's worker can be entered again from inside itself (its
  own messages and assertions are status codes too), so every answer is kept in
  the order the calls return, nested calls first, and the outermost call's answer
  apart: that one is the report's result.

  WorkerResultLogWrapCallbacks puts a recording wrapper in every slot of the
  handler that holds a callback and has none yet; WorkerResultLogReset empties the
  log before the next report.
**/
#ifndef VOREL_PLATFORM_WORKER_RESULT_LOG_H_
#define VOREL_PLATFORM_WORKER_RESULT_LOG_H_

#include "Base.h"
#include "Uefi/EfiStatus.h"

#define WORKER_RESULT_LOG_CAPACITY  32

typedef struct {
  // Wrapped callbacks now running.
  UINT32      Depth;
  // 1 once a call made outside any callback has returned.
  UINT32      OutermostReturned;
  EFI_STATUS  OutermostResult;
  // Every answer since the reset; the first WORKER_RESULT_LOG_CAPACITY are kept.
  UINT32      Count;
  EFI_STATUS  Results[WORKER_RESULT_LOG_CAPACITY];
} WORKER_RESULT_LOG;

extern "C" {

extern WORKER_RESULT_LOG gWorkerResultLog;

VOID EFIAPI WorkerResultLogWrapCallbacks (VOID);
VOID EFIAPI WorkerResultLogReset (VOID);

}

#endif
