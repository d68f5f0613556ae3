// Skipping the module's idle polls changes nothing the module or a property can
// see: each case (each with delays, so with the counter's calibration too) runs
// the start-up and GetTime twice, with every pass and with the skip, and the clock after each call, the results, the times read, the pause
// count and every port access (its moment and value; of the timer's polls, those
// the skip leaves) agree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <csignal>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include "Library/SystemTimeLib.h"
#include "Library/TscDelayLib.h"
#include "Platform/Machine/Board.h"
#include "Tests/Fuzz/Native/Support/FuzzPlatform.h"

namespace vorel::fuzz {
namespace {

using machine::PortAccess;
using machine::Picoseconds;

struct PollCase {
  const char* name;
  std::function<void(machine::BoardConfiguration&)> configure;
  std::function<void(machine::RealTimeClock&)> arrange;
};

struct PollRun {
  std::vector<std::uint32_t> results;
  std::vector<Picoseconds> callEnds;
  std::vector<EFI_TIME> times;
  std::vector<PortAccess> accesses;
  std::uint64_t pauses = 0;
  std::uint64_t passesSkipped = 0;
  std::uint16_t timerPort = 0;
};

constexpr std::size_t kGetTimeCalls = 2;

PollRun RunCase(const PollCase& c, bool skipping) {
  machine::BoardConfiguration configuration;
  if (c.configure) {
    c.configure(configuration);
  }
  FuzzPlatform platform(configuration);
  platform.pollSkip.SetSkipping(skipping);
  platform.board.bus.SetRecording(true);
  if (c.arrange) {
    c.arrange(platform.board.realTimeClock);
  }
  PollRun run;
  run.results.push_back(platform.StartModule());
  run.callEnds.push_back(platform.board.clock.Now());
  for (std::size_t call = 0; call < kGetTimeCalls; call++) {
    EFI_TIME time{};
    run.results.push_back(
        platform.Call("GetTime", kCallBound, [&] { return static_cast<std::uint32_t>(GetTime(&time, nullptr)); }));
    run.callEnds.push_back(platform.board.clock.Now());
    run.times.push_back(time);
  }
  run.accesses = platform.board.bus.Accesses();
  run.pauses = platform.cpu.pauses;
  run.passesSkipped = platform.pollSkip.PassesSkipped();
  run.timerPort = platform.board.acpiPmTimer.Port();
  return run;
}

bool SameAccess(const PortAccess& a, const PortAccess& b) {
  return a.operation == b.operation && a.time == b.time && a.interruptsEnabled == b.interruptsEnabled;
}

// The skipped run's accesses are the full run's, less some of the timer's polls.
void ExpectAccessesLessTimerPolls(const std::vector<PortAccess>& full, const std::vector<PortAccess>& skipped,
                                  std::uint16_t timerPort, const char* name) {
  std::size_t next = 0;
  for (const PortAccess& access : skipped) {
    while (next < full.size() && !SameAccess(full[next], access) && full[next].operation.port == timerPort) {
      next++;
    }
    ASSERT_LT(next, full.size()) << name << ": the skipped run made an access the full run did not";
    ASSERT_TRUE(SameAccess(full[next], access))
        << name << ": " << machine::Describe(access.operation) << " at " << access.time << " ps differs from "
        << machine::Describe(full[next].operation) << " at " << full[next].time << " ps";
    next++;
  }
  for (; next < full.size(); next++) {
    ASSERT_EQ(full[next].operation.port, timerPort) << name << ": the skipped run left out an access";
  }
}

TEST(PollSkipTest, SkippedRunsAgreeWithRunsOfEveryPass) {
  const PollCase cases[] = {
      {"an update flag stuck: every wait times out", nullptr,
       [](machine::RealTimeClock& clock) { clock.SetUpdateInProgressStuck(true); }},
      {"an update flag stuck for 37 reads", nullptr,
       [](machine::RealTimeClock& clock) { clock.StickUpdateInProgressForReads(37); }},
      {"an update due within the first wait", nullptr,
       [](machine::RealTimeClock& clock) { clock.ScheduleNextUpdate(3 * machine::kPicosecondsPerMicrosecond); }},
      {"an odd counter rate", [](machine::BoardConfiguration& c) { c.tscHertz = 1234567891; },
       [](machine::RealTimeClock& clock) { clock.StickUpdateInProgressForReads(5); }},
      {"a timer that wraps during the calibration", [](machine::BoardConfiguration& c) { c.pmTimerStart = 0xFFFFF0; },
       [](machine::RealTimeClock& clock) { clock.StickUpdateInProgressForReads(2); }},
      {"a dead timer: the calibration's budget ends it", [](machine::BoardConfiguration& c) { c.pmTimerDead = true; },
       [](machine::RealTimeClock& clock) { clock.StickUpdateInProgressForReads(3); }},
  };
  for (const PollCase& c : cases) {
    const PollRun full = RunCase(c, false);
    const PollRun skipped = RunCase(c, true);
    EXPECT_EQ(full.passesSkipped, 0u) << c.name;
    EXPECT_GT(skipped.passesSkipped, 0u) << c.name << ": nothing was skipped";
    EXPECT_EQ(skipped.results, full.results) << c.name;
    EXPECT_EQ(skipped.callEnds, full.callEnds) << c.name;
    EXPECT_EQ(skipped.pauses, full.pauses) << c.name;
    for (std::size_t call = 0; call < kGetTimeCalls; call++) {
      EXPECT_EQ(std::memcmp(&skipped.times[call], &full.times[call], sizeof(EFI_TIME)), 0) << c.name << ", call " << call;
    }
    ExpectAccessesLessTimerPolls(full.accesses, skipped.accesses, full.timerPort, c.name);
  }
}

// What `run` writes to stderr before it ends in a trap, in a child process.
std::string TrapMessage(const std::function<void()>& run) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    return "no pipe";
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDERR_FILENO);
    run();
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string message;
  char buffer[256];
  for (ssize_t length; (length = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(length));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGILL ? message : "no trap: " + message;
}

// A call whose bound ends inside a loop fails at the same pause past the bound,
// skipped or not: a skip never jumps over the bound's check.
TEST(PollSkipTest, ASkipStopsAtTheCallsBound) {
  constexpr Picoseconds kMillisecond = 1000 * machine::kPicosecondsPerMicrosecond;
  constexpr std::uint32_t kDelayMicroseconds = 1000;
  // The delay first calibrates the counter, for a millisecond: a bound inside
  // the calibration, and one inside the delay after it.
  for (const Picoseconds bound : {kMillisecond / 2, 3 * kMillisecond / 2}) {
    std::string messages[2];
    for (const bool skipping : {false, true}) {
      messages[skipping] = TrapMessage([&] {
        FuzzPlatform platform;
        platform.pollSkip.SetSkipping(skipping);
        platform.Call("a delay", bound, [] { return DelayMicroseconds(kDelayMicroseconds); });
      });
    }
    EXPECT_NE(messages[0].find("the call ends within its virtual-time bound (it spins past it)"), std::string::npos)
        << messages[0];
    EXPECT_EQ(messages[1], messages[0]) << "bound " << bound << " ps";
  }
}

}  // namespace
}  // namespace vorel::fuzz
