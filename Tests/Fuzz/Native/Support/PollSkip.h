// The module's idle polling, fast-forwarded: the counter polls of a delay and the
// timer polls of the counter's calibration. At a loop's first pause the passes
// that surely go on (no read of them reaches the loop's end), but the last, are
// skipped as one step of virtual time, their pauses counted; the reads that then
// run, the last of them ending the loop, come at the moments, and see the values,
// of a run that makes every pass. The module still runs each edge of its loops
// (the jump back too); only the idle repetitions are gone.
//
// The loops are seen through link wrappers: DelayMicroseconds gives a delay's
// length, TscFrequency the counter's rate (and brackets the calibration), the
// counter and 32-bit port reads the loops' starting values.
#pragma once

#include <cstdint>
#include <optional>

#include "Platform/HostCpu/HostProcessor.h"
#include "Platform/Machine/Board.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::fuzz {

class PollSkip {
 public:
  PollSkip(machine::Board& board, hostcpu::HostProcessor& cpu);
  ~PollSkip();
  PollSkip(const PollSkip&) = delete;
  PollSkip& operator=(const PollSkip&) = delete;

  // Off, every pass runs (for comparing both).
  void SetSkipping(bool skipping) { skipping_ = skipping; }
  std::uint64_t PassesSkipped() const { return passesSkipped_; }

  // After a pause hint: skips the loop's passes that surely go on, none of them
  // ending past `latest` (the call's bound, whose check a skip must not pass over).
  static void Paused(machine::Picoseconds latest);

  // What the wrappers see.
  void DelayStarts(std::uint32_t microseconds);
  void DelayEnds();
  void FrequencyStarts();
  void FrequencyEnds(std::uint64_t frequency);
  void CounterRead(std::uint64_t count);
  void PortRead(std::uint16_t port);
  static PollSkip* Current();

 private:
  struct Delay {
    bool running = false;
    std::uint32_t microseconds = 0;
    std::optional<std::uint64_t> ticks;
    std::optional<std::uint64_t> target;  // the last count the loop goes on at
    bool skipped = false;
  };
  struct Calibration {
    bool running = false;
    std::optional<machine::Picoseconds> timerStart;  // the moment of the timer's first read
    std::optional<std::uint64_t> counterStart;
    bool skipped = false;
  };

  void Skip(machine::Picoseconds latest);
  // Passes of `pass` each, the first read of which comes `firstRead` after now,
  // that run before the one whose read comes at or after `end` (none: never).
  std::uint64_t PassesBefore(machine::Picoseconds firstRead, machine::Picoseconds pass,
                             std::optional<machine::Picoseconds> end) const;
  void Advance(std::uint64_t passes, machine::Picoseconds pass, machine::Picoseconds latest);

  machine::Board& board_;
  hostcpu::HostProcessor& cpu_;
  bool skipping_ = true;
  std::uint64_t passesSkipped_ = 0;
  Delay delay_;
  Calibration calibration_;
};

}  // namespace vorel::fuzz
