/*
 * Lets tests wrap the callbacks, read the kept results and reset the log.
 */
#include "Tests/Support/WorkerResults.h"

#include <algorithm>

#include "Platform/Firmware/WorkerResultLog.h"

namespace vorel::test {

void KeepWorkerResults() { WorkerResultLogWrapCallbacks(); }

std::vector<EFI_STATUS> WorkerResults() {
  // Count may pass the capacity; the copy then stops at the capacity.
  const std::uint32_t kept = std::min<std::uint32_t>(gWorkerResultLog.Count, WORKER_RESULT_LOG_CAPACITY);
  return std::vector<EFI_STATUS>(gWorkerResultLog.Results, gWorkerResultLog.Results + kept);
}

void ClearWorkerResults() { WorkerResultLogReset(); }

}  // namespace vorel::test
