#include "Platform/Emulator/SpinSearch.h"

namespace vorel::emulator {

SpinSearch::SpinSearch(std::uint64_t most, std::uint64_t expected) : most_(most), expected_(expected) {
  if (most_ == 0) {
    Finish(0);
  } else if (expected_ != 0 && expected_ <= most_) {
    // The read before the expected one goes on, the expected one ends the loop.
    Ask(Phase::kPredicted, {expected_ - 1, expected_});
  } else {
    AskFirst();
  }
}

void SpinSearch::Went(std::size_t readsGoingOn) {
  const bool goesOn = readsGoingOn == probe_.size();
  switch (phase_) {
    case Phase::kPredicted:
      if (readsGoingOn == 1) {
        Finish(expected_);
      } else {
        AskFirst();
      }
      return;
    case Phase::kFirst:
      if (!goesOn) {
        Finish(0);
      } else {
        GallopOrTop();
      }
      return;
    case Phase::kGallop:
      if (goesOn) {
        goesOn_ = ends_;
        ends_ *= 2;
        GallopOrTop();
      } else {
        BisectOrDone();
      }
      return;
    case Phase::kTop:
      if (goesOn) {
        Finish(most_);
      } else {
        ends_ = most_;
        BisectOrDone();
      }
      return;
    case Phase::kBisect:
      (goesOn ? goesOn_ : ends_) = probe_.front();
      BisectOrDone();
      return;
    case Phase::kDone:
      return;
  }
}

void SpinSearch::AskFirst() {
  goesOn_ = 0;
  ends_ = 1;
  Ask(Phase::kFirst, {0});
}

void SpinSearch::GallopOrTop() {
  if (ends_ < most_) {
    Ask(Phase::kGallop, {ends_});
  } else {
    Ask(Phase::kTop, {most_});
  }
}

void SpinSearch::BisectOrDone() {
  if (ends_ - goesOn_ > 1) {
    Ask(Phase::kBisect, {goesOn_ + (ends_ - goesOn_) / 2});
  } else {
    Finish(ends_);
  }
}

void SpinSearch::Ask(Phase phase, std::initializer_list<std::uint64_t> passes) {
  phase_ = phase;
  probe_.assign(passes.begin(), passes.end());
}

void SpinSearch::Finish(std::uint64_t passes) {
  phase_ = Phase::kDone;
  probe_.clear();
  found_ = passes;
}

}  // namespace vorel::emulator
