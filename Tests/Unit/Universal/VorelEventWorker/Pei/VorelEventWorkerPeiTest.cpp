/*
 * Runs the PEI module's entry points on a simulated board and compares three results: the status
 * returned, the callbacks held by the status code handler, and the exact sequence of diagnostics.
 * A test arranges the fixture's firmware or the machine's clock, calls an entry point or the
 * worker, and matches DiagnosticLines against whole expected strings. Where a test changes the
 * firmware configuration, it reboots before calling the entry. The last two tests turn to the
 * worker itself and read its effect from the occurrence counts in EventDefinitionTable, which they
 * expect to start at zero.
 */
#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"

#include <string>
#include <vector>

#include "Hardware/RealTimeClock.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Tests/Support/FirmwareFixture.h"
#include "Tests/Support/NativeBoard.h"
#include "VorelEventRecords.h"

namespace vorel::test {
namespace {

// The top bit is clear, so EFI_ERROR does not count this status as a failure.
constexpr EFI_STATUS kWarning = 0x00000004;
constexpr const char* kModuleFile = "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.cpp";

// The diagnostics of a path as one line each, in order: messages with their level,
// format and arguments (the first one read as text when the format starts with %a),
// assertions with their expression and whether they name the module's source.
std::vector<std::string> DiagnosticLines() {
  std::vector<std::string> lines;
  for (const DiagnosticEvent& event : RecordedDiagnostics::Events()) {
    if (event.kind == DiagnosticEvent::Kind::kAssertion) {
      // An assertion raised elsewhere gets its file name appended, so it cannot match an expected
      // line that names the expression alone.
      const bool inModule = event.assertion.file == kModuleFile;
      lines.push_back("assert " + event.assertion.expression + (inModule ? "" : " (in " + event.assertion.file + ")"));
      continue;
    }
    char level[16];
    std::snprintf(level, sizeof(level), "%08X", event.message.level);
    std::string line = std::string(level) + " " + event.message.format;
    // rfind from position 0 can match only at the start, which makes this a prefix test. The
    // format is not expanded and keeps its own newline, which is why expected lines have a line
    // break before the bracket or the words.
    if (event.message.format.rfind("%a", 0) == 0) {
      line += " [" + event.message.StringArgument(0) + "]";
    } else {
      // Arguments follow as raw words: a %r given EFI_DEVICE_ERROR stays as %r in the line and
      // adds 80000007 at its end.
      for (std::uint32_t word : event.message.words) {
        char text[16];
        std::snprintf(text, sizeof(text), " %08X", word);
        line += text;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

const std::string kEntryMessage = "00000040 %a\n [VorelEventWorkerPeiDriverEntryPoint]";
const std::string kNotFoundMessage =
    "80000000 Could not find PEI Status Code Handler. PEI VOREL reporting will not work!\n";
const std::string kRefusedMessage =
    "80000000 Could not register with PEI Status Code Handler. PEI VOREL reporting will not work!\n";
// A report's record refused because no event log is installed (EFI_NOT_FOUND).
const std::string kNoLogMessage = "80000000 Could not log Pei Event to VOREL! %r\n 8000000E";

// The module runs on the whole board, whose clock the start-up list normalises.
class VorelEventWorkerPeiTest : public BoardTest {
 protected:
  // As a member of the derived class it is built after the BoardTest part and destroyed before it.
  NativeFirmware firmware;
};

TEST_F(VorelEventWorkerPeiTest, TheEntryOnAWorkingPlatformRegistersTheWorkerOnce) {
  EXPECT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), EFI_SUCCESS);
  EXPECT_EQ(firmware.Callbacks(), std::vector<STATUS_CODE_CALLBACK>{VorelStatusCodeWorkerConsumer});
  EXPECT_EQ(firmware.RegisterCalls(), 1u);
  EXPECT_EQ(DiagnosticLines(), std::vector<std::string>{kEntryMessage});
}

TEST_F(VorelEventWorkerPeiTest, TheEntrysOutcomesFollowTheHandlerItFinds) {
  // In both refusals the assertion is recorded and execution goes on, so the refusal message
  // follows it. The handler's own error shows only in the assertion's word (80000007 or 80000009),
  // while the caller gets EFI_NOT_AVAILABLE_YET. A warning is passed back unchanged and the
  // callback stays registered.
  const struct {
    const char* name;
    bool handlerAbsent;
    EFI_STATUS registerStatus;
    EFI_STATUS result;
    std::uint32_t registerCalls;
    std::size_t callbacks;
    std::vector<std::string> diagnostics;
  } cases[] = {
      {"no handler", true, EFI_SUCCESS, EFI_NOT_AVAILABLE_YET, 0, 0, {kEntryMessage, kNotFoundMessage}},
      {"a handler that refuses",
       false,
       EFI_DEVICE_ERROR,
       EFI_NOT_AVAILABLE_YET,
       1,
       0,
       {kEntryMessage, "80000000 \nASSERT_EFI_ERROR (Status = %r)\n 80000007", "assert !EFI_ERROR (Status)",
        kRefusedMessage}},
      {"a handler that refuses with a full table",
       false,
       EFI_OUT_OF_RESOURCES,
       EFI_NOT_AVAILABLE_YET,
       1,
       0,
       {kEntryMessage, "80000000 \nASSERT_EFI_ERROR (Status = %r)\n 80000009", "assert !EFI_ERROR (Status)",
        kRefusedMessage}},
      {"a handler that registers with a warning", false, kWarning, kWarning, 1, 1, {kEntryMessage}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    firmware.Configuration().HandlerPpiAbsent = c.handlerAbsent ? 1 : 0;
    firmware.Configuration().RegisterStatus = c.registerStatus;
    // The reboot comes after the configuration is set and before the entry runs. The expected
    // counts are per case, so each case needs the handler's call count and callbacks to start
    // afresh here.
    ASSERT_EQ(firmware.Reboot(), EFI_SUCCESS);
    // Drops whatever earlier cases or the reboot recorded, leaving only the entry's own lines to
    // compare.
    RecordedDiagnostics::Clear();

    EXPECT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), c.result);
    EXPECT_EQ(firmware.RegisterCalls(), c.registerCalls);
    EXPECT_EQ(firmware.Callbacks().size(), c.callbacks);
    EXPECT_EQ(DiagnosticLines(), c.diagnostics);
  }
}

TEST_F(VorelEventWorkerPeiTest, AFailingStartUpRoutineIsAssertedAndRegistrationStillTakesPlace) {
  // With the update flag stuck, the clock's start-up routine fails with 80000007. Its assertion
  // lines precede the entry message, which shows that the start-up list runs before the driver
  // entry point, and the result is still EFI_SUCCESS.
  machine.board.realTimeClock.SetUpdateInProgressStuck(true);

  EXPECT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), EFI_SUCCESS);
  EXPECT_EQ(firmware.Callbacks(), std::vector<STATUS_CODE_CALLBACK>{VorelStatusCodeWorkerConsumer});
  EXPECT_EQ(DiagnosticLines(), (std::vector<std::string>{"80000000 \nASSERT_EFI_ERROR (Status = %r)\n 80000007",
                                                         "assert !EFI_ERROR (Status)", kEntryMessage}));
}

TEST_F(VorelEventWorkerPeiTest, WithoutAHandlerTheClockIsStillNormalised) {
  firmware.Configuration().HandlerPpiAbsent = 1;
  ASSERT_EQ(firmware.Reboot(), EFI_SUCCESS);
  // Written after the reboot so that this is the state the entry finds. The 24-hour bit starts
  // clear, so the check below passes only if the entry sets it.
  machine.board.realTimeClock.SetRegister(RTC_REGISTER_B, 0x00);  // BCD, 12-hour

  EXPECT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), EFI_NOT_AVAILABLE_YET);
  EXPECT_NE(machine.board.realTimeClock.Register(RTC_REGISTER_B) & RTC_B_24_HOUR, 0);
  EXPECT_EQ(DiagnosticLines(), (std::vector<std::string>{kEntryMessage, kNotFoundMessage}));
}

// A services table that no one should use: every member the module could call
// counts the call and fails.
int decoyCalls = 0;
EFI_STATUS EFIAPI DecoyLocatePpi(const EFI_PEI_SERVICES**, const EFI_GUID*, UINTN, EFI_PEI_PPI_DESCRIPTOR**, VOID**) {
  decoyCalls++;
  return EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI DecoyGetHobList(const EFI_PEI_SERVICES**, VOID**) {
  decoyCalls++;
  return EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI DecoyCreateHob(const EFI_PEI_SERVICES**, UINT16, UINT16, VOID**) {
  decoyCalls++;
  return EFI_OUT_OF_RESOURCES;
}

TEST_F(VorelEventWorkerPeiTest, TheEntryFindsTheServicesThroughTheIdtNotThroughItsArgument) {
  // A copy of the working table with three members replaced. Using the argument instead of the IDT
  // would raise decoyCalls and make the handler lookup fail.
  EFI_PEI_SERVICES decoy = firmware.Services();
  decoy.LocatePpi = DecoyLocatePpi;
  decoy.GetHobList = DecoyGetHobList;
  decoy.CreateHob = DecoyCreateHob;
  const EFI_PEI_SERVICES* decoyPointer = &decoy;
  // The counter is shared by the whole namespace, so it is reset before use.
  decoyCalls = 0;

  EXPECT_EQ(PeimEntryPoint(nullptr, &decoyPointer), EFI_SUCCESS);
  // Calls the driver's entry directly as well. Each of the two calls registers the worker and logs
  // the entry message, hence the doubled expectations.
  EXPECT_EQ(VorelEventWorkerPeiDriverEntryPoint(nullptr, &decoyPointer), EFI_SUCCESS);

  EXPECT_EQ(decoyCalls, 0);
  EXPECT_EQ(firmware.Callbacks(), (std::vector<STATUS_CODE_CALLBACK>{VorelStatusCodeWorkerConsumer,
                                                                     VorelStatusCodeWorkerConsumer}));
  EXPECT_EQ(DiagnosticLines(), (std::vector<std::string>{kEntryMessage, kEntryMessage}));
}

VOREL_EVENT_CODE_DATA EmptyBlock() {
  VOREL_EVENT_CODE_DATA block{};
  // Everything else stays zero from the value initialisation, so the header announces no data
  // after itself.
  block.DataHeader.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  return block;
}

TEST_F(VorelEventWorkerPeiTest, TheRegisteredWorkerCountsAListedValueWhateverTheTypeOfItsReport) {
  ASSERT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), EFI_SUCCESS);
  const VOREL_EVENT_CODE_DATA block = EmptyBlock();

  // Same value, different types: an unrecovered error and a progress code both land on row 6,
  // giving it a count of 2.
  firmware.ReportStatusCode(EFI_ERROR_CODE | EFI_ERROR_UNRECOVERED, 0x801000B1, &block);
  firmware.ReportStatusCode(EFI_PROGRESS_CODE, 0x801000B1, &block);

  EXPECT_EQ(EventDefinitionTable[6].OccurrenceCount, 2u);
  // The sum over the table is also 2, which proves that no other row was touched.
  std::uint32_t total = 0;
  for (const EVENT_DEFINITION& row : EventDefinitionTable) {
    total += row.OccurrenceCount;
  }
  EXPECT_EQ(total, 2u);
  // Each report fails to log for want of an event log, yet the counts above have risen: counting
  // does not depend on logging.
  EXPECT_EQ(DiagnosticLines(), (std::vector<std::string>{kEntryMessage, kNoLogMessage, kNoLogMessage}));
}

TEST_F(VorelEventWorkerPeiTest, AValueNoRowListsEndsTheWorkerAtOnceWithSuccess) {
  const VOREL_EVENT_CODE_DATA block = EmptyBlock();
  const struct {
    const char* name;
    EFI_STATUS_CODE_TYPE type;
    EFI_STATUS_CODE_VALUE value;
  } cases[] = {
      {"the module's own debug message record", EFI_DEBUG_CODE, 0x03050000},
      {"the module's own assertion record", EFI_ERROR_CODE | EFI_ERROR_UNRECOVERED, 0x03050007},
      {"a gap among the listed operations", EFI_ERROR_CODE, 0x801000CB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The worker is called directly and no entry point has run, so even the entry message is
    // absent and the expected diagnostics are empty.
    EXPECT_EQ(VorelStatusCodeWorkerConsumer(c.type, c.value, &block, 0, nullptr), EFI_SUCCESS);
  }
  for (const EVENT_DEFINITION& row : EventDefinitionTable) {
    EXPECT_EQ(row.OccurrenceCount, 0u);
  }
  EXPECT_EQ(DiagnosticLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorel::test
