// The processor of the native build: the host backend of the processor seam. Port
// instructions go to the port bus, the time-stamp counter and the pause hint to the
// virtual clock; the IDTR and the interrupt flag are plain state that tests can set
// and read; breakpoints are counted, and a dead loop calls a handler that can
// release it as a debugger would.
#pragma once

#include <cstdint>
#include <functional>

#include "Library/ProcessorInstructions.h"
#include "Platform/Machine/PortBus.h"
#include "Platform/Machine/TimeStampCounter.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::hostcpu {

// Called on each pass of a dead loop with the loop's release variable and the pass
// number (from 1); writing a non-zero value releases the loop.
using DeadLoopHandler = std::function<void(volatile std::uint32_t* release, std::uint64_t pass)>;

class HostProcessor {
 public:
  HostProcessor(machine::PortBus& bus, machine::VirtualClock& clock, machine::TimeStampCounter& tsc);
  ~HostProcessor();
  HostProcessor(const HostProcessor&) = delete;
  HostProcessor& operator=(const HostProcessor&) = delete;

  // The processor the seam's instructions run on; exactly one exists at a time.
  static HostProcessor& Current();

  machine::PortBus& Bus() { return bus_; }
  machine::VirtualClock& Clock() { return clock_; }
  machine::TimeStampCounter& Tsc() { return tsc_; }

  IA32_DESCRIPTOR idtr{};
  bool interruptsEnabled = true;
  std::uint64_t breakpoints = 0;
  std::uint64_t pauses = 0;
  DeadLoopHandler deadLoopHandler;

  // Passes made through dead loops so far.
  std::uint64_t deadLoopPasses = 0;

 private:
  machine::PortBus& bus_;
  machine::VirtualClock& clock_;
  machine::TimeStampCounter& tsc_;
};

}  // namespace vorel::hostcpu
