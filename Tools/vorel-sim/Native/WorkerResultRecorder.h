// Keeps what the outermost call of a registered status-code callback answered.
// The module's worker can be entered again from inside itself (its own messages
// and assertions are status codes too); the report's result is that of the call
// the report started, the last to return.
#pragma once

#include <cstdint>
#include <optional>

namespace vorel::sim {

class WorkerResultRecorder {
 public:
  void Clear() {
    depth_ = 0;
    outermost_.reset();
  }
  void Enter() { depth_++; }
  void Leave(std::uint32_t status) {
    if (--depth_ == 0) {
      outermost_ = status;
    }
  }
  // Empty when no callback returned at the outermost level.
  std::optional<std::uint32_t> Outermost() const { return outermost_; }

 private:
  std::uint32_t depth_ = 0;
  std::optional<std::uint32_t> outermost_;
};

}  // namespace vorel::sim
