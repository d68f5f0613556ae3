// The processor's time-stamp counter: a 64-bit count at a set rate of virtual time.
#pragma once

#include <cstdint>

#include "Platform/Machine/VirtualClock.h"

namespace vorel::machine {

class TimeStampCounter {
 public:
  static constexpr std::uint64_t kDefaultHertz = 2000000000;  // 2 GHz

  explicit TimeStampCounter(const VirtualClock& clock, std::uint64_t hertz = kDefaultHertz)
      : clock_(clock), hertz_(hertz), epoch_(clock.Now()) {}

  std::uint64_t Read() const { return base_ + TicksAfter(clock_.Now() - epoch_, hertz_); }
  std::uint64_t Hertz() const { return hertz_; }

  // Changes the rate from now on; the count goes on from where it stands.
  void SetHertz(std::uint64_t hertz) {
    base_ = Read();
    epoch_ = clock_.Now();
    hertz_ = hertz;
  }

 private:
  const VirtualClock& clock_;
  std::uint64_t hertz_;
  Picoseconds epoch_;
  std::uint64_t base_ = 0;
};

}  // namespace vorel::machine
