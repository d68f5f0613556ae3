/*
 * Collects the arrival times of firmware log entries. The wrapped function has no argument for a
 * watch, so calls reach the current one through a global pointer.
 */
#include "Tools/vorel-sim/Native/LogArrivalWatch.h"

#include <cstdint>
#include <stdexcept>

namespace vorel::sim {

namespace {

LogArrivalWatch* gWatch = nullptr;

}  // namespace

LogArrivalWatch::LogArrivalWatch(const machine::VirtualClock& clock) : clock_(clock) {
  // Checked before gWatch is set, so a refused second watch leaves the first in place.
  if (gWatch != nullptr) {
    throw std::logic_error("one log arrival watch at a time");
  }
  gWatch = this;
}

LogArrivalWatch::~LogArrivalWatch() { gWatch = nullptr; }

std::vector<rendering::LogArrival> LogArrivalWatch::Take() {
  std::vector<rendering::LogArrival> taken = std::move(arrivals_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  arrivals_.clear();
  return taken;
}

void NoteLogArrival(std::uint32_t log) {
  // Arrivals outside a watch's lifetime are dropped.
  if (gWatch != nullptr) {
    gWatch->arrivals_.push_back({gWatch->clock_.Now(), log});
  }
}

}  // namespace vorel::sim

// Every call of FirmwareLogArrival, linked with --wrap=FirmwareLogArrival.
extern "C" void __wrap_FirmwareLogArrival(std::uint32_t log) { vorel::sim::NoteLogArrival(log); }
