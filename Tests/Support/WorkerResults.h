// The results of the callbacks that the status-code handler holds. The relay does
// not pass a callback's result back to the reporter, so a test that checks what
// the worker returned puts a wrapper in each registered slot, which calls the
// callback and keeps its result.
#pragma once

#include <vector>

#include "Uefi/EfiStatus.h"

namespace vorel::test {

// Wraps every callback registered now (a new boot registers afresh) and forgets
// the results kept so far.
void KeepWorkerResults();

// The results since the last KeepWorkerResults or ClearWorkerResults, in the order
// the calls returned: a report made inside a callback returns first, so the result
// of the outermost call is the last one.
const std::vector<EFI_STATUS>& WorkerResults();
void ClearWorkerResults();

}  // namespace vorel::test
