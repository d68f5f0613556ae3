// Natively the runner is the host that watches each firmware log entry arrive:
// FirmwareLogArrival is wrapped at link time (--wrap=FirmwareLogArrival), and
// each call notes its virtual time on the clock watched, as the emulator's hook
// on the function's address does.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Machine/VirtualClock.h"
#include "Platform/Rendering/LogArrival.h"

namespace vorel::sim {

class LogArrivalWatch {
 public:
  // One watch at a time.
  explicit LogArrivalWatch(const machine::VirtualClock& clock);
  ~LogArrivalWatch();
  LogArrivalWatch(const LogArrivalWatch&) = delete;
  LogArrivalWatch& operator=(const LogArrivalWatch&) = delete;

  // The arrivals since the last Take, in order.
  std::vector<rendering::LogArrival> Take();

 private:
  friend void NoteLogArrival(std::uint32_t log);

  const machine::VirtualClock& clock_;
  std::vector<rendering::LogArrival> arrivals_;
};

}  // namespace vorel::sim
