// The moment a firmware log kept an entry (FirmwareLogArrival), at its virtual
// time: what the emulator's hook and the native runner note alike, so that a
// stage's records and diagnostics can be put back in the order they came.
#pragma once

#include <cstdint>

namespace vorel::rendering {

struct LogArrival {
  std::uint64_t picoseconds = 0;
  // LOG_ARRIVAL_EVENT_RECORD or LOG_ARRIVAL_DIAGNOSTIC.
  std::uint32_t log = 0;

  bool operator==(const LogArrival&) const = default;
};

}  // namespace vorel::rendering
