// The results of the callbacks that the status-code handler holds, as the
// platform's worker-result log keeps them (Platform/Firmware/WorkerResultLog.h):
// the relay does not pass a callback's result back to the reporter.
#pragma once

#include <cstdint>
#include <vector>

#include "Uefi/EfiStatus.h"

namespace vorel::test {

// Wraps every callback registered now (a new boot registers afresh) and forgets
// the results kept so far.
void KeepWorkerResults();

// The results since the last KeepWorkerResults or ClearWorkerResults, in the order
// the calls returned: a report made inside a callback returns first, so the result
// of the outermost call is the last one.
std::vector<EFI_STATUS> WorkerResults();
void ClearWorkerResults();

}  // namespace vorel::test
