#include "Tests/Support/WorkerResults.h"

#include <array>
#include <gtest/gtest.h>

#include "Platform/Firmware/StatusCodeHandlerPpi.h"

namespace vorel::test {
namespace {

std::array<STATUS_CODE_CALLBACK, STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS> wrapped{};
std::vector<EFI_STATUS> results;

template <std::size_t Slot>
EFI_STATUS EFIAPI KeepResult(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, const void* data,
                             std::uint32_t instance, const EFI_GUID* callerId) {
  const EFI_STATUS result = wrapped[Slot](type, value, data, instance, callerId);
  results.push_back(result);
  return result;
}

template <std::size_t... Slots>
constexpr std::array<STATUS_CODE_CALLBACK, sizeof...(Slots)> Wrappers(std::index_sequence<Slots...>) {
  return {KeepResult<Slots>...};
}

constexpr auto kWrappers = Wrappers(std::make_index_sequence<STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS>());

}  // namespace

void KeepWorkerResults() {
  for (std::uint32_t slot = 0; slot < gStatusCodeHandler.Count; slot++) {
    if (gStatusCodeHandler.Callbacks[slot] == kWrappers[slot]) {
      ADD_FAILURE() << "callback " << slot << " is wrapped already";
      continue;
    }
    wrapped[slot] = gStatusCodeHandler.Callbacks[slot];
    gStatusCodeHandler.Callbacks[slot] = kWrappers[slot];
  }
  results.clear();
}

const std::vector<EFI_STATUS>& WorkerResults() { return results; }

void ClearWorkerResults() { results.clear(); }

}  // namespace vorel::test
