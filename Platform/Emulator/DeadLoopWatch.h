// The passes of the module's dead loop: each call of its pause seam is one pass
// of one loop (the same caller and release variable, not yet released), and a
// handler decides whether the loop is released, goes on or stops the run.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Platform/Emulator/GuestFault.h"

namespace vorel::emulator {

// The seam function every pass of the module's dead loop calls.
inline constexpr const char* kDeadLoopPassSymbol = "CpuDeadLoopPause";

struct DeadLoopPass {
  std::uint32_t releaseAddress = 0;  // the loop's volatile UINT32
  std::uint64_t pass = 0;            // from 1, counted per loop
  CodeLocation caller;               // where the loop is
};

enum class DeadLoopDecision { kRelease, kKeepLooping, kStop };
using DeadLoopHandler = std::function<DeadLoopDecision(const DeadLoopPass&)>;

struct DeadLoopRecord {
  CodeLocation caller;
  std::uint32_t releaseAddress = 0;
  std::uint64_t passes = 0;
  bool released = false;
};

class DeadLoopWatch {
 public:
  // The loops met are the part of a snapshot; the handler is not.
  using Saved = std::vector<DeadLoopRecord>;
  Saved Save() const { return loops_; }
  void Restore(const Saved& saved) { loops_ = saved; }

  void SetHandler(DeadLoopHandler handler) { handler_ = std::move(handler); }
  const std::vector<DeadLoopRecord>& Loops() const { return loops_; }

  // One pass of the loop at `caller` waiting on `releaseAddress`, and the
  // handler's decision (without a handler: stop).
  std::pair<DeadLoopPass, DeadLoopDecision> Pass(const CodeLocation& caller, std::uint32_t releaseAddress);
  // The loop of the latest pass has been released.
  void MarkReleased() { loops_.back().released = true; }

 private:
  DeadLoopHandler handler_;
  std::vector<DeadLoopRecord> loops_;
};

}  // namespace vorel::emulator
