// Finds after how many more passes a read of the time-stamp counter ends a spin,
// one probe at a time: a probe runs reads as far as some passes ahead in turn
// and tells how many of them went on. The loop's end is taken to be monotonic
// in the count. The same spin's last run predicts the answer, so one probe of
// two reads confirms it most of the time; otherwise a galloping, then a binary
// search. The caller runs the probes (from inside the running emulation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vorel::emulator {

class SpinSearch {
 public:
  // At most `most` passes are skipped; `expected` (0: unknown) is what the
  // same spin's last run had left at this read.
  SpinSearch(std::uint64_t most, std::uint64_t expected);

  bool Done() const { return phase_ == Phase::kDone; }
  // Once done: the passes after which a read ends the loop (at most `most`).
  std::uint64_t Passes() const { return found_; }
  // While not done: the passes each read of the next probe is as far as.
  const std::vector<std::uint64_t>& Probe() const { return probe_; }
  // The next probe's outcome: how many of its reads went on before one ended
  // the loop (all of them: every one went on).
  void Went(std::size_t readsGoingOn);

 private:
  enum class Phase { kPredicted, kFirst, kGallop, kTop, kBisect, kDone };

  void AskFirst();
  void GallopOrTop();
  void BisectOrDone();
  void Ask(Phase phase, std::initializer_list<std::uint64_t> passes);
  void Finish(std::uint64_t passes);

  std::uint64_t most_;
  std::uint64_t expected_;
  Phase phase_ = Phase::kDone;
  std::vector<std::uint64_t> probe_;
  std::uint64_t goesOn_ = 0;  // the furthest read known to go on
  std::uint64_t ends_ = 1;    // the nearest read known (or, galloping, tried) to end it
  std::uint64_t found_ = 0;
};

}  // namespace vorel::emulator
