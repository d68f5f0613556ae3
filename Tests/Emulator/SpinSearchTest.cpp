// The search for the pass on which a spin's loop ends, against loops that end
// after a known number of passes: with and without a prediction (right, one
// off either way, beyond what may be skipped), and bounded by what may be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Emulator/SpinSearch.h"

namespace vorel::test {
namespace {

using emulator::SpinSearch;

struct Outcome {
  std::uint64_t passes = 0;
  std::size_t probes = 0;
};

// Runs the search against a loop whose read ends it from `end` passes on.
Outcome Search(std::uint64_t most, std::uint64_t expected, std::uint64_t end) {
  SpinSearch search(most, expected);
  Outcome outcome;
  while (!search.Done()) {
    const std::vector<std::uint64_t>& probe = search.Probe();
    EXPECT_FALSE(probe.empty());
    const auto firstEnding = std::find_if(probe.begin(), probe.end(), [&](std::uint64_t at) { return at >= end; });
    search.Went(static_cast<std::size_t>(firstEnding - probe.begin()));
    if (++outcome.probes > 200) {
      ADD_FAILURE() << "the search does not end";
      break;
    }
  }
  outcome.passes = search.Passes();
  return outcome;
}

TEST(SpinSearchTest, FindsThePassThatEndsTheLoopOrAsManyAsMayBeSkipped) {
  const std::uint64_t ends[] = {0, 1, 2, 3, 7, 8, 9, 166, 167, 168, 10000, 10001, std::uint64_t{1} << 40};
  const std::uint64_t mosts[] = {0, 1, 2, 5, 167, 10000, std::uint64_t{1} << 40};
  for (const std::uint64_t end : ends) {
    for (const std::uint64_t most : mosts) {
      const std::uint64_t expectations[] = {0, end, end - 1, end + 1, most + 1};
      for (const std::uint64_t expected : expectations) {
        SCOPED_TRACE("end " + std::to_string(end) + ", most " + std::to_string(most) + ", expected " +
                     std::to_string(expected));
        EXPECT_EQ(Search(most, expected, end).passes, std::min(end, most));
      }
    }
  }
}

TEST(SpinSearchTest, ARightPredictionTakesOneProbe) {
  for (const std::uint64_t end : {1u, 2u, 167u, 10001u}) {
    SCOPED_TRACE(end);
    const Outcome outcome = Search(20000, end, end);
    EXPECT_EQ(outcome.passes, end);
    EXPECT_EQ(outcome.probes, 1u);
  }
}

}  // namespace
}  // namespace vorel::test
