#include "Platform/Machine/TickCount.h"

namespace vorel::machine {

std::uint64_t TickCount::After(Picoseconds elapsed) {
  if (elapsed > last_ && elapsed - last_ == step_) {
    count_ += stepCount_;
    rest_ += stepRest_;
    if (rest_ >= picoseconds_) {
      rest_ -= picoseconds_;
      count_++;
    }
    last_ = elapsed;
    return count_;
  }
  const std::uint64_t count = MultiplyDivide(elapsed, ticks_, picoseconds_);
  // elapsed * ticks - count * picoseconds is the remainder, below picoseconds:
  // exact in wrapping 64-bit arithmetic however wide the product is.
  const std::uint64_t rest = elapsed * ticks_ - count * picoseconds_;
  if (elapsed > last_) {
    // The step's own quotient and remainder follow from the two readings.
    step_ = elapsed - last_;
    const bool borrow = rest < rest_;
    stepCount_ = count - count_ - (borrow ? 1 : 0);
    stepRest_ = rest - rest_ + (borrow ? picoseconds_ : 0);
  } else {
    step_ = 0;
  }
  last_ = elapsed;
  count_ = count;
  rest_ = rest;
  return count;
}

std::optional<Picoseconds> TickCount::FirstAbove(std::uint64_t count, Picoseconds epoch) const {
  // The count passes `count` once elapsed * ticks reaches (count + 1) * picoseconds.
  const std::uint64_t above = count + 1;
  if (above == 0 || above / ticks_ >= UINT64_MAX / picoseconds_) {
    return std::nullopt;
  }
  const Picoseconds whole = MultiplyDivide(above, picoseconds_, ticks_);
  // The remainder is below ticks: exact in wrapping 64-bit arithmetic.
  const Picoseconds elapsed = above * picoseconds_ - whole * ticks_ == 0 ? whole : whole + 1;
  if (elapsed > UINT64_MAX - epoch) {
    return std::nullopt;
  }
  return epoch + elapsed;
}

}  // namespace vorel::machine
