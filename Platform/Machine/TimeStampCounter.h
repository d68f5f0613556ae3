// The processor's time-stamp counter: a 64-bit count at a set rate of virtual time.
#pragma once

#include <cstdint>
#include <numeric>
#include <optional>

#include "Platform/Machine/TickCount.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::machine {

class TimeStampCounter {
 public:
  static constexpr std::uint64_t kDefaultHertz = 2000000000;  // 2 GHz

  explicit TimeStampCounter(const VirtualClock& clock, std::uint64_t hertz = kDefaultHertz)
      : clock_(&clock), epoch_(clock.Now()) {
    SetRate(hertz);
  }

  std::uint64_t Read() const { return ReadAt(clock_->Now()); }
  // The count at a moment from the last change of rate on.
  std::uint64_t ReadAt(Picoseconds time) const { return base_ + count_.After(time - epoch_); }
  std::uint64_t Hertz() const { return hertz_; }
  // The first moment from the last change of rate on at which the count is above
  // `count`; none where that moment does not fit the clock.
  std::optional<Picoseconds> FirstAbove(std::uint64_t count) const {
    return count < base_ ? epoch_ : count_.FirstAbove(count - base_, epoch_);
  }

  // Changes the rate from now on; the count goes on from where it stands.
  void SetHertz(std::uint64_t hertz) {
    base_ = Read();
    epoch_ = clock_->Now();
    SetRate(hertz);
  }

 private:
  // Ticks per picoseconds in lowest terms (a 2 GHz counter: 1 tick per 500 ps),
  // so a read is one division where the product fits 64 bits; the same count.
  void SetRate(std::uint64_t hertz) {
    hertz_ = hertz;
    const std::uint64_t common = std::gcd(hertz, kPicosecondsPerSecond);
    count_ = TickCount(hertz / common, kPicosecondsPerSecond / common);
  }

  const VirtualClock* clock_;  // a pointer, so a saved copy can be assigned back
  std::uint64_t hertz_ = 0;
  // The ticks since the epoch; a read changes only what it remembers of the last read.
  mutable TickCount count_{0, kPicosecondsPerSecond};
  Picoseconds epoch_;
  std::uint64_t base_ = 0;
};

}  // namespace vorel::machine
