// Bounds each call into the natively linked module, so that a run ends with a
// fault report instead of hanging or crashing the process:
//   - a dead loop is given up at its first pass (nothing would release it);
//   - a spin loop is given up once one call has used kCallVirtualTimeBound of
//     virtual time (checked on every pause hint, which every spin loop of the
//     module gives);
//   - an access to memory nothing is mapped at (SIGSEGV, SIGBUS) ends the call.
// The call is left with siglongjmp: the module's frames hold nothing to unwind.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/HostCpu/HostProcessor.h"
#include "Platform/Machine/VirtualClock.h"
#include "Tools/vorel-sim/Runner.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

struct GuardedCall {
  std::optional<std::uint32_t> value;
  std::optional<Fault> fault;
};

class NativeGuard {
 public:
  static constexpr std::uint64_t kDeadLoopPassLimit = 1;

  // Installs the fault handlers and the processor's dead-loop handler; one guard at a time.
  NativeGuard(hostcpu::HostProcessor& cpu, machine::VirtualClock& clock);
  ~NativeGuard();
  NativeGuard(const NativeGuard&) = delete;
  NativeGuard& operator=(const NativeGuard&) = delete;

  GuardedCall Run(const std::function<std::uint32_t()>& call);
};

}  // namespace vorel::sim
