// Spins on the time-stamp counter skipped against the same runs with every pass
// run: the clock's update waits that time out, that end part way, on counters
// whose passes are not a whole number of ticks (so the passes a delay takes
// vary), and cut by a stage's virtual-time bound or by the instruction budget.
// Every count, port access, record, message, the clock and the fault must agree.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Emulator/EmulatedPlatform.h"
#include "Tests/System/PlatformFixtures.h"
#include "Tests/System/RunDump.h"

namespace vorel::test {
namespace {

using emulator::PlatformOptions;
using rendering::ReportRequest;

constexpr machine::Picoseconds kPicosecondsPerMillisecond = 1000 * machine::kPicosecondsPerMicrosecond;
// Ticks of a 60 ns pass that are not whole, at any time.
constexpr std::uint64_t kUnevenTscHertz = 1234567891;

struct SpinCase {
  const char* name;
  std::uint64_t tscHertz;
  std::function<void(machine::RealTimeClock&)> clock;
  std::function<void(PlatformOptions&)> options;
  std::vector<ReportRequest> reports;
};

std::string RunOnce(const SpinCase& spin, bool skipping) {
  machine::BoardConfiguration configuration;
  configuration.tscHertz = spin.tscHertz;
  machine::Board board(configuration);
  spin.clock(board.realTimeClock);
  PlatformOptions options;
  spin.options(options);
  options.spinSkipping = skipping;
  emulator::EmulatedPlatform platform(board, Images(), options);
  return Dump(platform.Run(spin.reports), board);
}

// The first line where two dumps differ, with both lines; empty when they agree.
// (A dump of a timed-out wait has some 100,000 lines: too many for a text diff.)
std::string FirstDifference(const std::string& skipped, const std::string& everyPass) {
  std::istringstream left(skipped);
  std::istringstream right(everyPass);
  std::string leftLine;
  std::string rightLine;
  for (std::size_t line = 1;; line++) {
    const bool leftMore = static_cast<bool>(std::getline(left, leftLine));
    const bool rightMore = static_cast<bool>(std::getline(right, rightLine));
    if (!leftMore && !rightMore) {
      return "";
    }
    if (leftMore != rightMore || leftLine != rightLine) {
      return "line " + std::to_string(line) + ": skipped '" + (leftMore ? leftLine : "(end)") + "', every pass '" +
             (rightMore ? rightLine : "(end)") + "'";
    }
  }
}

const auto kStuck = [](machine::RealTimeClock& clock) { clock.SetUpdateInProgressStuck(true); };
const auto kNoOptions = [](PlatformOptions&) {};

TEST(SpinSkipTest, ASkippedSpinIsTheRunWithEveryPass) {
  const std::vector<SpinCase> cases = {
      {"update stuck", machine::TimeStampCounter::kDefaultHertz, kStuck, kNoOptions, {TypicalReport()}},
      {"update stuck, uneven counter", kUnevenTscHertz, kStuck, kNoOptions, {TypicalReport()}},
      {"update stuck for 15,000 reads", machine::TimeStampCounter::kDefaultHertz,
       [](machine::RealTimeClock& clock) { clock.StickUpdateInProgressForReads(15000); }, kNoOptions,
       {TypicalReport(), TypicalReport()}},
      {"stage bound inside a wait", machine::TimeStampCounter::kDefaultHertz, kStuck,
       [](PlatformOptions& options) { options.stageVirtualTime = 150 * kPicosecondsPerMillisecond; },
       {TypicalReport()}},
      {"budget inside a wait", kUnevenTscHertz, kStuck,
       [](PlatformOptions& options) { options.instructionBudget = 3000000; }, {TypicalReport()}},
  };
  for (const SpinCase& spin : cases) {
    SCOPED_TRACE(spin.name);
    EXPECT_EQ(FirstDifference(RunOnce(spin, true), RunOnce(spin, false)), "");
  }
}

}  // namespace
}  // namespace vorel::test
