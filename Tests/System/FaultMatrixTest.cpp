// The real image under emulation on every fault the platform can inject, one
// row each: what the start-up returns and whether the worker is registered, the
// messages and assertions of the start-up, and for one typical report what the
// worker returns, the records the event log keeps and the messages; and how the
// run ends. Every row is bounded: a run either completes or ends on the fault
// its row names.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Hardware/ManagementController.h"
#include "Hardware/RealTimeClock.h"
#include "Hardware/CmosExtendedBank.h"
#include "Platform/Emulator/EmulatedPlatform.h"
#include "Platform/Firmware/FirmwareImageEntry.h"
#include "Tests/System/PlatformFixtures.h"
#include "Uefi/EfiStatusValues.h"

namespace vorel::test {
namespace {

using emulator::FaultKind;
using emulator::PlatformOptions;
using rendering::ReportRequest;
using emulator::PlatformRun;
using Window = machine::ManagementControllerConfiguration::Window;

// Taken as BCD this is 13 and as binary 19, so it lies past the twelfth month either way.
constexpr std::uint8_t kUndecodableMonth = 0x13;
// Tied to the row of the refused HOB, which expects one refusal for each of these reads; change
// the two together.
constexpr std::uint32_t kUpdateInProgressReads = 3;
// The typical record: a 2-byte tag, the 28-byte header and ten payload bytes.
constexpr std::size_t kTypicalRecordSize = 40;

// What a row can change before the board exists. The board is built from the first member, and the
// second goes to the run.
struct Platform {
  machine::BoardConfiguration board;
  PlatformOptions options;
};

const std::string kEntryMessage = "VorelEventWorkerPeiDriverEntryPoint\n";
// This is the message that precedes the assertion. The assertion itself is a separate entry after
// it, so the rows list both.
const std::string kStartUpAssertion = "\nASSERT_EFI_ERROR (Status = EFI_DEVICE_ERROR)\n";
const std::string kNoHandler = "Could not find PEI Status Code Handler. PEI VOREL reporting will not work!\n";
const std::string kNotRegistered = "Could not register with PEI Status Code Handler. PEI VOREL reporting will not work!\n";
// Written as Stated renders an assertion: the word ASSERT, the expression and a newline.
const std::string kHobRefused = "ASSERT Hob != ((void *) 0)\n";
const std::string kNoSystemTime = "Could not get system time for VOREL message!\n";

// One fault and all that is expected of its run. Rows fills the fields by position, so a new or
// moved field means changing every row.
struct FaultRow {
  const char* name;
  // Runs before the board is built, for faults that are part of the configuration or the options.
  std::function<void(Platform&)> inject;
  // Runs on the finished board before the start-up, for faults that are set through a device's own
  // methods.
  std::function<void(machine::Board&)> injectIntoBoard;
  ReportRequest report;
  // The start-up.
  std::optional<std::uint32_t> startStatus;
  // The number of callbacks registered after the start-up: 0 where the handler is absent or
  // refuses, 1 in the other rows.
  std::uint32_t registered;
  std::vector<std::string> startDiagnostics;  // messages, and assertions as "ASSERT file(line): text"
  // The report, when the run gets to it.
  std::optional<std::uint32_t> workerResult;
  // One size for each record kept, so an empty list says that the report left no record.
  std::vector<std::size_t> recordSizes;
  std::vector<std::string> reportDiagnostics;
  // Empty when the run must complete; otherwise the kind of fault it must end on.
  std::optional<FaultKind> fault;
};

// Fills injectIntoBoard in the rows without a board fault, because calling an empty std::function
// would throw.
void NoBoardFault(machine::Board&) {}

// Diagnostics as the rows state them: a message by its text, an assertion by its
// expression alone (its file and line are another test's).
std::vector<std::string> Stated(const rendering::Diagnostics& diagnostics) {
  std::vector<std::string> stated;
  std::size_t message = 0;
  std::size_t assertion = 0;
  // The two kinds are stored in separate lists, and arrival holds only their order. Each kind has
  // its own counter, so the arrivals message, assertion, message give messages[0], assertions[0],
  // messages[1].
  for (const rendering::Diagnostics::Kind kind : diagnostics.arrival) {
    if (kind == rendering::Diagnostics::Kind::kAssertion) {
      stated.push_back("ASSERT " + diagnostics.assertions.at(assertion++).expression + "\n");
    } else {
      stated.push_back(diagnostics.messages.at(message++).text);
    }
  }
  return stated;
}

std::vector<std::size_t> SizesOf(const std::vector<rendering::LoggedRecord>& records) {
  std::vector<std::size_t> sizes;
  for (const rendering::LoggedRecord& record : records) {
    sizes.push_back(record.bytes.size());
  }
  return sizes;
}

const std::vector<std::string> kTypicalStart = {kEntryMessage};

// A row without a callback, or one that stops inside it, has no worker result, which is not the
// same as an error status. Where Register refuses, the start-up returns EFI_NOT_AVAILABLE_YET and
// not the refusal itself, while a warning from Register is returned as it is and the callback
// stays registered. The rows for assertion actions 0 and 2 expect the same results, and only the
// breakpoint count at the end of the test tells them apart.
std::vector<FaultRow> Rows() {
  const auto none = [](Platform&) {};
  return {
      {"a working platform", none, NoBoardFault, TypicalReport(), EFI_SUCCESS, 1, kTypicalStart, EFI_SUCCESS,
       {kTypicalRecordSize}, {}, std::nullopt},
      {"no handler PPI", [](Platform& p) { p.options.firmware.handlerPpiAbsent = true; }, NoBoardFault,
       TypicalReport(), EFI_NOT_AVAILABLE_YET, 0, {kEntryMessage, kNoHandler}, std::nullopt, {}, {}, std::nullopt},
      {"Register refuses", [](Platform& p) { p.options.firmware.registerStatus = EFI_OUT_OF_RESOURCES; }, NoBoardFault,
       TypicalReport(), EFI_NOT_AVAILABLE_YET, 0,
       {kEntryMessage, "\nASSERT_EFI_ERROR (Status = EFI_OUT_OF_RESOURCES)\n", "ASSERT !EFI_ERROR (Status)\n", kNotRegistered},
       std::nullopt, {}, {}, std::nullopt},
      {"Register warns", [](Platform& p) { p.options.firmware.registerStatus = EFI_WARN_STALE_DATA; }, NoBoardFault,
       TypicalReport(), EFI_WARN_STALE_DATA, 1, kTypicalStart, EFI_SUCCESS, {kTypicalRecordSize}, {}, std::nullopt},
      {"no event log", [](Platform& p) { p.options.firmware.eventLogInstalled = false; }, NoBoardFault,
       TypicalReport(), EFI_SUCCESS, 1, kTypicalStart, EFI_SUCCESS, {},
       {"Could not log Pei Event to VOREL! EFI_NOT_FOUND\n"}, std::nullopt},
      {"Log refuses, the log being full",
       [](Platform& p) { p.options.firmware.eventLogCapacity = FIRMWARE_IMAGE_EVENT_LOG_FULL; }, NoBoardFault,
       TypicalReport(), EFI_SUCCESS, 1, kTypicalStart, EFI_SUCCESS, {}, {}, std::nullopt},
      {"clock not valid", [](Platform& p) { p.board.realTimeClock.timeValid = false; }, NoBoardFault, TypicalReport(),
       EFI_SUCCESS, 1, {kStartUpAssertion, "ASSERT !EFI_ERROR (Status)\n", kEntryMessage}, EFI_SUCCESS,
       {kTypicalRecordSize}, {kNoSystemTime}, std::nullopt},
      {"update stuck", none, [](machine::Board& b) { b.realTimeClock.SetUpdateInProgressStuck(true); },
       TypicalReport(), EFI_SUCCESS, 1, {kStartUpAssertion, "ASSERT !EFI_ERROR (Status)\n", kEntryMessage},
       EFI_SUCCESS, {kTypicalRecordSize}, {kNoSystemTime}, std::nullopt},
      {"undecodable registers", none, [](machine::Board& b) { b.realTimeClock.SetRegister(RTC_MONTH, kUndecodableMonth); },
       TypicalReport(), EFI_SUCCESS, 1, kTypicalStart, EFI_SUCCESS, {kTypicalRecordSize}, {}, std::nullopt},
      {"dead ACPI timer", [](Platform& p) { p.board.pmTimerDead = true; }, NoBoardFault, TypicalReport(), EFI_SUCCESS,
       1, kTypicalStart, EFI_SUCCESS, {kTypicalRecordSize}, {}, std::nullopt},
      // The frequency HOB is made when the first delay calibrates the counter:
      // the start-up meets an update in progress.
      {"HOB creation refused", [](Platform& p) { p.options.firmware.createHobStatus = EFI_OUT_OF_RESOURCES; },
       [](machine::Board& b) { b.realTimeClock.StickUpdateInProgressForReads(kUpdateInProgressReads); },
       TypicalReport(), EFI_SUCCESS, 1,
       // No frequency HOB is ever kept, so each of the three delays measures again.
       {kHobRefused, kHobRefused, kHobRefused, kEntryMessage},
       EFI_SUCCESS, {kTypicalRecordSize}, {}, std::nullopt},
      {"window absent", [](Platform& p) { p.board.managementController.window = Window::kNotProgrammed; },
       NoBoardFault, TypicalReport(), EFI_SUCCESS, 1, kTypicalStart, EFI_SUCCESS, {kTypicalRecordSize}, {},
       std::nullopt},
      {"window with no device", [](Platform& p) { p.board.managementController.window = Window::kNotAnswering; },
       NoBoardFault, TypicalReport(), EFI_SUCCESS, 1, kTypicalStart, EFI_SUCCESS, {kTypicalRecordSize}, {},
       std::nullopt},
      {"window probe fails", [](Platform& p) { p.board.managementController.window = Window::kProbeFails; },
       NoBoardFault, TypicalReport(), EFI_SUCCESS, 1, kTypicalStart, EFI_SUCCESS, {kTypicalRecordSize}, {},
       std::nullopt},
      {"assertion action 0", [](Platform& p) { p.board.assertAction = CMOS_ASSERT_ACTION_RETURN; }, NoBoardFault,
       ReportWithoutPayload(), EFI_SUCCESS, 1, kTypicalStart, EFI_INVALID_PARAMETER, {},
       {"ASSERT VorelEventCodeData.DataHeader.Size == 0\n"}, std::nullopt},
      {"assertion action 2", [](Platform& p) { p.board.assertAction = CMOS_ASSERT_ACTION_BREAKPOINT; }, NoBoardFault,
       ReportWithoutPayload(), EFI_SUCCESS, 1, kTypicalStart, EFI_INVALID_PARAMETER, {},
       {"ASSERT VorelEventCodeData.DataHeader.Size == 0\n"}, std::nullopt},
      {"assertion dead loop", [](Platform& p) { p.board.assertAction = CMOS_ASSERT_ACTION_DEAD_LOOP; }, NoBoardFault,
       ReportWithoutPayload(), EFI_SUCCESS, 1, kTypicalStart, std::nullopt, {},
       {"ASSERT VorelEventCodeData.DataHeader.Size == 0\n"}, FaultKind::kDeadLoop},
  };
}

class FaultMatrixTest : public ::testing::TestWithParam<FaultRow> {};

// Makes gtest show a row by its name in its output. It has to stay in the namespace of FaultRow to
// be found.
void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

// The order of the steps matters: the configuration is changed first, the board is built from it,
// the board's own fault is set, and only then does the image start. The start-up is checked first,
// then how the run ended, then the single report.
TEST_P(FaultMatrixTest, EachInjectedFaultGivesItsStartRecordsAndMessages) {
  const FaultRow& row = GetParam();
  Platform platform;
  // Set before inject, so that a row which changes only the window keeps this print level
  // selection.
  platform.board.managementController.settings = {{MC_SETTING_PRINT_LEVEL_SELECTION, MC_PRINT_LEVEL_SELECT_INFO}};
  row.inject(platform);
  machine::Board board(platform.board);
  row.injectIntoBoard(board);
  const PlatformRun run = emulator::RunPlatform(board, Images(), platform.options, {row.report});

  EXPECT_EQ(run.start.status, row.startStatus);
  EXPECT_EQ(run.start.registeredCallbacks, row.registered);
  EXPECT_EQ(Stated(run.start.diagnostics), row.startDiagnostics);
  // A record here would have been logged before any report was made.
  EXPECT_TRUE(run.start.records.empty());
  if (row.fault.has_value()) {
    // Stops the test when there is no fault, because the next line reads through run.fault.
    ASSERT_TRUE(run.Faulted());
    EXPECT_EQ(run.fault->kind, *row.fault) << run.fault->Describe();
  } else {
    // The description is evaluated only when the check fails, which is when a fault is there to
    // describe.
    ASSERT_FALSE(run.Faulted()) << run.fault->Describe();
  }
  // Holds even for rows where no callback is registered or the report ends in the dead loop: the
  // stage exists, with an empty worker result. The check must stop the test, as front() needs an
  // element.
  ASSERT_EQ(run.reports.size(), 1u);
  const emulator::ReportStage& report = run.reports.front();
  EXPECT_EQ(report.workerResult, row.workerResult);
  EXPECT_EQ(SizesOf(report.records), row.recordSizes);
  EXPECT_EQ(Stated(report.diagnostics), row.reportDiagnostics);
  // Only the breakpoint action stops at a breakpoint, once for its one assertion.
  const bool breaks = platform.board.assertAction == CMOS_ASSERT_ACTION_BREAKPOINT;
  // Zero is checked in the other rows too, so a stray breakpoint fails them.
  EXPECT_EQ(run.counters.breakpoints, breaks ? 1u : 0u);
}

// Test names may hold only letters, digits and underscores, so every other character becomes an
// underscore: "no handler PPI" gives no_handler_PPI. Two row names that differ only in such
// characters would collide.
INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, ::testing::ValuesIn(Rows()), [](const auto& info) {
  std::string name;
  for (const char character : std::string(info.param.name)) {
    // The cast keeps a negative char away from isalnum, whose behaviour is undefined for it.
    name += std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
  }
  return name;
});

}  // namespace
}  // namespace vorel::test
