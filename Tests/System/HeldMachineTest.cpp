// The held machine (boot once, replay from there) against fresh boots: every
// replay, in any order and after a fault, must be the run a fresh boot with the
// same reports makes, to every count, stack byte, port access and register.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Hardware/CmosExtendedBank.h"
#include "Hardware/ManagementController.h"
#include "Platform/Emulator/EmulatedPlatform.h"
#include "Platform/Emulator/EmulatorError.h"
#include "Tests/System/PlatformFixtures.h"
#include "Uefi/EfiStatusValues.h"
#include "Tests/System/RunDump.h"

namespace vorel::test {
namespace {

using emulator::PlatformOptions;
using rendering::ReportRequest;
using emulator::PlatformRun;

// The longest input below has four reports, and a replay with more reports than the room throws.
constexpr std::size_t kRoom = 4;
constexpr std::uint32_t kValueOutsideTheTable = 0x80100077;

// The reference that a replay is compared with. It needs a new board on each call, since a board
// that has booted refuses another run.
std::string FreshRun(const machine::BoardConfiguration& configuration, const PlatformOptions& options,
                     const std::vector<ReportRequest>& reports) {
  machine::Board board(configuration);
  emulator::EmulatedPlatform platform(board, Images(), options);
  const PlatformRun run = platform.Run(reports);
  return Dump(run, board);
}

// A held platform on its own board, booted once.
struct Held {
  // The board is declared before the platform because the platform is built on it. In the
  // initialisers, options is the parameter and not the member, which is set last.
  explicit Held(const machine::BoardConfiguration& configuration, const PlatformOptions& options = {})
      : board(configuration), platform(board, Images(), options), options(options) {
    platform.BootAndHold(kRoom);
  }
  std::string Replay(const std::vector<ReportRequest>& reports) { return Dump(platform.Replay(reports), board); }

  machine::Board board;
  emulator::EmulatedPlatform platform;
  PlatformOptions options;
};

// Size and payload change together, so the report stays consistent at 300 bytes. The length is
// chosen to have the payload cut, which raises an error message when that level is selected.
ReportRequest Long() {
  ReportRequest report = TypicalReport();
  report.Value = 0x801000B2;
  report.Size = 300;
  report.payload.assign(300, 0x5A);
  return report;
}

ReportRequest OutsideTheTable() {
  ReportRequest report = TypicalReport();
  report.Value = kValueOutsideTheTable;
  return report;
}

// One held platform serves all the inputs in turn, so anything a replay left behind would show in
// a later comparison. The dumps are compared as text, and the trace names the input that differs.
TEST(HeldMachineTest, EveryReplayIsTheRunOfAFreshBootWithItsReports) {
  const machine::BoardConfiguration configuration;
  const std::vector<std::vector<ReportRequest>> inputs = {
      {TypicalReport()},
      {TypicalReport(), ReportWithoutPayload(), OutsideTheTable(), Long()},
      {Long(), Long()},
      {TypicalReport()},  // again, after the others: nothing of theirs stays
  };
  Held held(configuration);
  for (std::size_t index = 0; index < inputs.size(); index++) {
    SCOPED_TRACE("input " + std::to_string(index));
    EXPECT_EQ(held.Replay(inputs[index]), FreshRun(configuration, {}, inputs[index]));
  }
}

// The report without payload raises the assertion, and this configuration turns it into a dead
// loop. It stands between two good reports, so the fault comes with work done and work still
// waiting.
TEST(HeldMachineTest, AReplayThatFaultsLeavesTheNextOneAsAFreshBoot) {
  machine::BoardConfiguration configuration;
  configuration.assertAction = CMOS_ASSERT_ACTION_DEAD_LOOP;
  const std::vector<ReportRequest> faulting = {TypicalReport(), ReportWithoutPayload(), TypicalReport()};
  const std::vector<ReportRequest> clean = {TypicalReport(), Long()};
  Held held(configuration);

  const std::string faulted = held.Replay(faulting);
  // Without this check the comparison with the fresh run would also pass if neither of them
  // faulted.
  EXPECT_NE(faulted.find("guest fault: dead loop"), std::string::npos) << faulted;
  EXPECT_EQ(faulted, FreshRun(configuration, {}, faulting));
  EXPECT_EQ(held.Replay(clean), FreshRun(configuration, {}, clean));
  // Repeats the faulting input after a good one, so both directions of the change are covered.
  EXPECT_EQ(held.Replay(faulting), faulted);
}

TEST(HeldMachineTest, ABoardChangeHoldsForItsReplayAlone) {
  machine::Board board;  // no level selected: no messages
  emulator::EmulatedPlatform platform(board, Images(), {});
  platform.BootAndHold(1);
  const auto messages = [](const PlatformRun& run) { return run.reports.at(0).diagnostics.arrival.size(); };
  // Handed to Replay, which applies it to the board for that one replay.
  const auto selectAll = [](machine::Board& rewound) {
    rewound.managementController.SetSetting(MC_SETTING_PRINT_LEVEL_SELECTION, MC_PRINT_LEVEL_SELECT_ALL);
  };

  const std::size_t unchanged = messages(platform.Replay({Long()}));
  EXPECT_GT(messages(platform.Replay({Long()}, selectAll)), unchanged) << "the cut payload's error message";
  // The same input as the first replay must give the first count again, which shows that the
  // selected level did not stay.
  EXPECT_EQ(messages(platform.Replay({Long()})), unchanged);
}

// The calls build on each other: a replay is refused before BootAndHold, and a run after it. The
// good replay in between shows that the refused ones did not spoil the held state.
TEST(HeldMachineTest, ReplaysKeepToTheRoomAndTheBootTheyWereHeldWith) {
  machine::Board board;
  emulator::EmulatedPlatform platform(board, Images(), {});
  EXPECT_THROW(platform.Replay({TypicalReport()}), emulator::EmulatorError) << "nothing held yet";
  platform.BootAndHold(1);
  EXPECT_THROW(platform.Replay({TypicalReport(), TypicalReport()}), emulator::EmulatorError) << "beyond the room";
  EXPECT_THROW(platform.Replay({}), emulator::EmulatorError) << "nothing to replay";
  EXPECT_EQ(platform.Replay({TypicalReport()}).reports.size(), 1u);
  EXPECT_THROW(platform.Run({}), emulator::EmulatorError) << "the board has booted already";

  // A start-up that never reaches the first report cannot be held.
  machine::BoardConfiguration deadLoopOnAssertion;
  deadLoopOnAssertion.assertAction = CMOS_ASSERT_ACTION_DEAD_LOOP;
  PlatformOptions refused;
  // The refused registration raises an assertion during the start-up, and the dead loop action
  // makes that assertion a fault before any report.
  refused.firmware.registerStatus = EFI_INVALID_PARAMETER;
  machine::Board faultingBoard(deadLoopOnAssertion);
  emulator::EmulatedPlatform faulting(faultingBoard, Images(), refused);
  // A try block and not EXPECT_THROW, because the text of the error is checked as well.
  try {
    faulting.BootAndHold(1);
    ADD_FAILURE() << "held a start-up that faulted";
  } catch (const emulator::EmulatorError& error) {
    EXPECT_NE(std::string(error.what()).find("start-up faulted before the first report"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace vorel::test
