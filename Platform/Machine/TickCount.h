// Whole ticks of a counter at `ticks` per `picoseconds` after an elapsed time,
// MultiplyDivide's count. It keeps its last reading and the step to it, so a
// reading one more equal step on (a polling loop's, whose every pass costs the
// same virtual time) is a sum instead of a division.
#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Machine/VirtualClock.h"

namespace vorel::machine {

class TickCount {
 public:
  TickCount(std::uint64_t ticks, std::uint64_t picoseconds) : ticks_(ticks), picoseconds_(picoseconds) {}

  std::uint64_t After(Picoseconds elapsed);
  // The first moment at which the count, started at `epoch`, is above `count`;
  // none where that moment does not fit 64 bits.
  std::optional<Picoseconds> FirstAbove(std::uint64_t count, Picoseconds epoch) const;

 private:
  std::uint64_t ticks_;
  std::uint64_t picoseconds_;
  // The last reading: last_ * ticks_ == count_ * picoseconds_ + rest_.
  Picoseconds last_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t rest_ = 0;
  // The step to it (0: none known): step_ * ticks_ == stepCount_ * picoseconds_ + stepRest_.
  Picoseconds step_ = 0;
  std::uint64_t stepCount_ = 0;
  std::uint64_t stepRest_ = 0;
};

}  // namespace vorel::machine
