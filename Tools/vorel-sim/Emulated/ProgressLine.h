// A run's progress on a terminal: one line on standard error, rewritten as the
// stages end ("vorel-sim: report 120 of 2000"), shown only once a run has taken
// a second and only when standard error is a terminal; cleared at the end, so
// what a run prints (text or JSON, on standard output) is never mixed with it.
#pragma once

#include <chrono>
#include <cstddef>

namespace vorel::sim {

class ProgressLine {
 public:
  explicit ProgressLine(std::size_t reports);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `stages` have ended (the start, then the reports): report `stages` runs.
  void StagesEnded(std::size_t stages);

 private:
  std::size_t reports_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastShown_;
};

}  // namespace vorel::sim
