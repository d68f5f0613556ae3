// The one clock of the substitute machine. Nothing reads the host clock: time
// moves only when the processor does something that costs time, so every run of
// the same scenario sees the same times.
#pragma once

#include <cstdint>

namespace vorel::machine {

using Picoseconds = std::uint64_t;

inline constexpr Picoseconds kPicosecondsPerNanosecond = 1000;
inline constexpr Picoseconds kPicosecondsPerMicrosecond = 1000 * kPicosecondsPerNanosecond;
inline constexpr Picoseconds kPicosecondsPerSecond = 1000000 * kPicosecondsPerMicrosecond;

// What each processor action costs in virtual time.
struct InstructionCosts {
  // An I/O port cycle on the LPC bus.
  static constexpr Picoseconds kPortAccess = 1 * kPicosecondsPerMicrosecond;
  // Reading the time-stamp counter.
  static constexpr Picoseconds kTscRead = 20 * kPicosecondsPerNanosecond;
  // The pause hint of a spin loop.
  static constexpr Picoseconds kPause = 40 * kPicosecondsPerNanosecond;
};

class VirtualClock {
 public:
  Picoseconds Now() const { return now_; }
  void Advance(Picoseconds duration) { now_ += duration; }

 private:
  Picoseconds now_ = 0;
};

// a * b / divisor with the product kept whole, for a quotient that fits 64 bits.
inline std::uint64_t MultiplyDivide(std::uint64_t a, std::uint64_t b, std::uint64_t divisor) {
#ifdef __SIZEOF_INT128__
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b / divisor);
#else
  // 32-bit hosts have no 128-bit integer: form the product in two halves, then
  // divide it one bit at a time.
  constexpr std::uint64_t kLowWord = 0xFFFFFFFF;
  const std::uint64_t lowLow = (a & kLowWord) * (b & kLowWord);
  const std::uint64_t lowHigh = (a & kLowWord) * (b >> 32);
  const std::uint64_t highLow = (a >> 32) * (b & kLowWord);
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kLowWord) + (highLow & kLowWord);
  std::uint64_t low = (lowLow & kLowWord) | (middle << 32);
  std::uint64_t high = (a >> 32) * (b >> 32) + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
  if (high == 0) {
    return low / divisor;
  }
  // The divisor's factors of two are a shift of the product (floor of floor is
  // the floor of the whole quotient); an odd part of 32 bits then divides the
  // product 32 bits at a time, as picoseconds per second (2^12 * 5^12) allows.
  while (divisor != 0 && (divisor & 1) == 0) {
    low = (low >> 1) | (high << 63);
    high >>= 1;
    divisor >>= 1;
  }
  if (divisor != 0 && divisor <= kLowWord) {
    const std::uint64_t words[] = {high >> 32, high & kLowWord, low >> 32, low & kLowWord};
    std::uint64_t quotient = 0;
    std::uint64_t rest = 0;
    for (const std::uint64_t word : words) {
      const std::uint64_t part = (rest << 32) | word;
      quotient = (quotient << 32) | (part / divisor);
      rest = part % divisor;
    }
    return quotient;
  }
  std::uint64_t quotient = 0;
  std::uint64_t rest = 0;
  for (int bit = 127; bit >= 0; bit--) {
    const std::uint64_t next = bit >= 64 ? (high >> (bit - 64)) & 1 : (low >> bit) & 1;
    rest = (rest << 1) | next;
    if (rest >= divisor) {
      rest -= divisor;
      if (bit < 64) {
        quotient |= std::uint64_t{1} << bit;
      }
    }
  }
  return quotient;
#endif
}

}  // namespace vorel::machine
