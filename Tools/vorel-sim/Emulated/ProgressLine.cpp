/*
 * Keeps one line on a terminal up to date with the report being run, and stays silent elsewhere.
 * The destructor wipes the line, if one was drawn, so later output starts clean.
 */
#include "Tools/vorel-sim/Emulated/ProgressLine.h"

#include <unistd.h>

#include <cstdio>

namespace vorel::sim {

namespace {

constexpr auto kQuietFor = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(100);

}  // namespace

ProgressLine::ProgressLine(std::size_t reports)
    : reports_(reports), terminal_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() {
  if (shown_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void ProgressLine::StagesEnded(std::size_t stages) {
  // Start-up counts as a stage: with three reports, one ended stage means report 1 is running, and
  // four mean all are done.
  if (!terminal_ || stages > reports_) {
    return;  // the last report has ended: nothing is left to show
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < kQuietFor || (shown_ && now - lastShown_ < kRefresh)) {
    return;
  }
  std::fprintf(stderr, "\r\033[Kvorel-sim: report %zu of %zu", stages, reports_);
  std::fflush(stderr);
  shown_ = true;
  lastShown_ = now;
}

}  // namespace vorel::sim
