// The management controller's settings window as guest memory: every access the
// guest makes inside the window goes to the controller model's window, and is
// kept with its virtual time for a trace.
#pragma once

#include <algorithm>
#include <vector>

#include "Platform/Emulator/MemoryMappedDevice.h"
#include "Platform/Machine/ManagementController.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::emulator {

struct WindowAccess {
  machine::Picoseconds time = 0;
  std::uint32_t offset = 0;
  unsigned size = 0;
  bool write = false;
  std::uint64_t value = 0;

  bool operator==(const WindowAccess&) const = default;
};

class ControllerWindowDevice : public MemoryMappedDevice {
 public:
  ControllerWindowDevice(machine::ManagementController& controller, const machine::VirtualClock& clock)
      : controller_(controller), clock_(clock) {}

  std::uint64_t ReadMemory(std::uint32_t offset, unsigned size) override {
    const std::uint64_t value = controller_.ReadWindow(offset, size);
    accesses_.push_back({clock_.Now(), offset, size, false, value});
    return value;
  }
  void WriteMemory(std::uint32_t offset, unsigned size, std::uint64_t value) override {
    accesses_.push_back({clock_.Now(), offset, size, true, value});
    controller_.WriteWindow(offset, size, value);
  }

  // In order, as Unicorn delivered them (unaligned accesses arrive in pieces).
  const std::vector<WindowAccess>& Accesses() const { return accesses_; }
  // Saved, the number of accesses so far; restored, all but those are
  // forgotten: the machine went back to an earlier point.
  using Saved = std::size_t;
  Saved Save() const { return accesses_.size(); }
  void Restore(Saved count) { accesses_.resize(std::min(count, accesses_.size())); }

 private:
  machine::ManagementController& controller_;
  const machine::VirtualClock& clock_;
  std::vector<WindowAccess> accesses_;
};

}  // namespace vorel::emulator
