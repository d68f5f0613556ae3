// The module's deterministic costs on the emulated machine, held to their
// budgets: instructions of the typical event and of the start-up, the port
// accesses of both, the deepest stack over the paths that nest diagnostics, and
// the image file's size. Benchmarks/ measures the same figures and shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Hardware/ManagementController.h"
#include "Hardware/RealTimeClock.h"
#include "Pi/StatusCodeValues.h"
#include "Platform/Emulator/EmulatedPlatform.h"
#include "RecordLayout.h"
#include "Tests/System/PlatformFixtures.h"

namespace vorel::test {
namespace {

using rendering::ReportRequest;
using emulator::PlatformRun;

constexpr std::uint64_t kTypicalEventInstructionBudget = 1000;
constexpr std::uint64_t kStartUpInstructionBudget = 2500;
constexpr std::uint64_t kTypicalEventPortAccesses = 33;
constexpr std::uint64_t kStartUpClockAccesses = 84;
constexpr std::uint32_t kStackBudget = 3 * 1024;
constexpr std::uintmax_t kImageFileBudget = 16 * 1024;

constexpr std::uint32_t kTypicalValue = 0x801000B1;
constexpr std::uint32_t kTextValue = 0x801000C1;

ReportRequest Sized(std::uint32_t value, std::uint16_t size, std::vector<std::uint8_t> payload) {
  ReportRequest report;
  report.Type = EFI_ERROR_CODE;
  report.Value = value;
  report.Size = size;
  report.DataType = VOREL_DATA_TYPE_SIZED;
  report.payload = std::move(payload);
  return report;
}

machine::BoardConfiguration WorkingBoard(std::uint8_t printLevel = MC_PRINT_LEVEL_SELECT_INFO) {
  machine::BoardConfiguration configuration;
  configuration.managementController.settings = {{MC_SETTING_PRINT_LEVEL_SELECTION, printLevel}};
  return configuration;
}

PlatformRun Boot(machine::Board& board, const std::vector<ReportRequest>& reports,
                 const emulator::PlatformOptions& options = {}) {
  PlatformRun run = emulator::RunPlatform(board, Images(), options, reports);
  EXPECT_FALSE(run.Faulted()) << run.fault->Describe();
  return run;
}

TEST(ModuleBudgetTest, TheTypicalEventAndTheStartUpStayWithinTheirInstructionsAndPortAccesses) {
  machine::Board board(WorkingBoard());
  const PlatformRun run = Boot(board, {TypicalReport()});
  ASSERT_EQ(run.reports.size(), 1u);
  ASSERT_EQ(run.reports[0].records.size(), 1u) << "the event was logged";
  EXPECT_LE(run.reports[0].moduleInstructions, kTypicalEventInstructionBudget);
  EXPECT_EQ(run.reports[0].portAccesses, kTypicalEventPortAccesses);
  EXPECT_LE(run.start.moduleInstructions, kStartUpInstructionBudget);
}

TEST(ModuleBudgetTest, TheStartUpMakesItsClockAccessesAndNoMore) {
  machine::Board board(WorkingBoard());
  Boot(board, {});
  const auto& accesses = board.bus.Accesses();
  const auto clock = std::count_if(accesses.begin(), accesses.end(), [](const machine::PortAccess& access) {
    return access.operation.port == RTC_INDEX_PORT || access.operation.port == RTC_DATA_PORT;
  });
  EXPECT_EQ(static_cast<std::uint64_t>(clock), kStartUpClockAccesses);
}

// Paths that nest a status report inside the worker or the start-up: the cut
// payload's message, a missing payload's assertion, a missing event log's
// message with its status, a clock that is not valid, the widest print level.
TEST(ModuleBudgetTest, TheStackStaysWithinItsBudgetOnEveryPathThatNestsDiagnostics) {
  const std::vector<ReportRequest> reports = {
      TypicalReport(),
      Sized(kTypicalValue, 300, std::vector<std::uint8_t>(300, 0x5A)),
      Sized(kTypicalValue, 0, {}),
      [] {
        ReportRequest missing = Sized(kTypicalValue, 8, {});
        missing.Placement = EVENT_REPORTER_ADDRESS_AS_GIVEN;
        missing.DataAddress = 0;
        return missing;
      }(),
      [] {
        ReportRequest text = Sized(kTextValue, 0, {'C', 'P', 'U', 0});
        text.DataType = VOREL_DATA_TYPE_TEXT;
        return text;
      }(),
  };
  struct Case {
    const char* name;
    machine::BoardConfiguration board;
    emulator::PlatformOptions options;
  };
  std::vector<Case> cases;
  cases.push_back({"working board", WorkingBoard(), {}});
  cases.push_back({"the widest print level", WorkingBoard(MC_PRINT_LEVEL_SELECT_ALL), {}});
  machine::BoardConfiguration invalidClock = WorkingBoard(MC_PRINT_LEVEL_SELECT_ALL);
  invalidClock.realTimeClock.timeValid = false;
  cases.push_back({"clock not valid", invalidClock, {}});
  emulator::PlatformOptions withoutLog;
  withoutLog.firmware.eventLogInstalled = false;
  cases.push_back({"no event log", WorkingBoard(MC_PRINT_LEVEL_SELECT_ALL), withoutLog});
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    machine::Board board(row.board);
    const PlatformRun run = Boot(board, reports, row.options);
    EXPECT_EQ(run.reports.size(), reports.size());
    EXPECT_LE(run.deepestStack, kStackBudget);
  }
}

TEST(ModuleBudgetTest, TheImageFileFitsItsBudget) {
  EXPECT_LE(std::filesystem::file_size(ImagePath(kModuleImageName)), kImageFileBudget);
}

}  // namespace
}  // namespace vorel::test
