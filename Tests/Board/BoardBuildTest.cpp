// The module as built for this product's board, against that board's file read
// at run time: the table holds the file's rows and texts, each row's table text
// reaches a record whole, and the module finds the board's devices where the
// file puts them (the platform model takes its layout from the same file, so a
// number the generator wrote wrong leaves the module facing an empty port).
// Every board built natively runs these: the default and the example board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Library/DiagnosticRecordsLib.h"
#include "Library/PortIoLib.h"
#include "Library/TscDelayLib.h"
#include "Platform/Firmware/EventLogPpi.h"
#include "Platform/Firmware/EventReporter.h"
#include "RecordLayout.h"
#include "Tests/Support/ByteStrings.h"
#include "Tests/Support/FirmwareFixture.h"
#include "Tests/Support/NativeBoard.h"
#include "Tools/vorel-board/BoardFile.h"
#include "Tools/vorel-sim/BoardChoice.h"
#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"

namespace vorel::test {
namespace {

constexpr std::size_t kRowBytes = 244;
constexpr std::size_t kTextOffset = 14;
// The board's clock holds 2024-06-15 12:00 at power-on.
const Bytes kBoardStamp = {20, 24, 6, 15, 12, 0};
constexpr std::uint16_t kSettingsPrintLevelOffset = 0x275;
constexpr std::uint8_t kEveryMessage = 10;
constexpr std::uint32_t kEveryMessageLevel = 0x804041CE;

const board::BoardFile& BoardFile() {
  static const board::BoardFile file = board::LoadBoardFile(VOREL_BOARD_FILE);
  return file;
}

machine::BoardConfiguration Configuration(machine::ManagementControllerConfiguration::Window window =
                                              machine::ManagementControllerConfiguration::Window::kUsable) {
  machine::BoardConfiguration configuration;
  configuration.layout = sim::LayoutOf(BoardFile());
  configuration.managementController.window = window;
  configuration.managementController.settings.emplace_back(kSettingsPrintLevelOffset, kEveryMessage);
  return configuration;
}

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; i++) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The 48,800 bytes of the table the file describes, laid out by hand.
std::vector<std::uint8_t> TableFromTheFile() {
  std::vector<std::uint8_t> bytes(EVENT_DEFINITION_TABLE_SLOTS * kRowBytes, 0);
  for (std::size_t slot = 0; slot < BoardFile().events.size(); slot++) {
    const board::EventRow& row = BoardFile().events[slot];
    const std::size_t at = slot * kRowBytes;
    Put(bytes, at, row.value, 4);
    bytes[at + 4] = row.eventClass;
    bytes[at + 5] = row.eventCode;
    bytes[at + 6] = row.severity;
    Put(bytes, at + 12, row.tag, 2);
    std::memcpy(&bytes[at + kTextOffset], row.text.data(), row.text.size());
  }
  return bytes;
}

class BoardBuildTest : public ::testing::Test {
 protected:
  explicit BoardBuildTest(const machine::BoardConfiguration& configuration = Configuration()) : machine(configuration) {
    RecordedDiagnostics::Clear();
  }

  void Boot() {
    EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES);
    ASSERT_EQ(EventLogInstall(firmware.ServicesPointer()), EFI_SUCCESS);
    ASSERT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), EFI_SUCCESS);
  }

  // The record a report of `value` with a table-text block handed to the log.
  Bytes TableTextRecord(std::uint32_t value) {
    EVENT_REPORT request;
    std::memset(&request, 0, sizeof(request));
    request.Type = EFI_PROGRESS_CODE;
    request.Value = value;
    request.DataType = VOREL_DATA_TYPE_TABLE_TEXT;
    request.Placement = EVENT_REPORTER_ADDRESS_AS_GIVEN;
    // The log holds fewer records than a board has rows: each report starts it afresh.
    EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES);
    EXPECT_EQ(EventReporterReport(firmware.ServicesPointer(), &request), EFI_SUCCESS);
    if (gEventLog.Count != 1) {
      ADD_FAILURE() << "no record for 0x" << std::hex << value;
      return {};
    }
    const auto& entry = gEventLog.Entries[0];
    return Bytes(entry.Record, entry.Record + entry.Size);
  }

  NativeBoard machine;
  NativeFirmware firmware;
};

TEST_F(BoardBuildTest, TheTableHoldsTheFilesRowsAndTextsThenZeroSlots) {
  Boot();
  const auto* table = reinterpret_cast<const std::uint8_t*>(EventDefinitionTable);
  EXPECT_EQ(std::vector<std::uint8_t>(table, table + sizeof(EventDefinitionTable)), TableFromTheFile());
}

TEST_F(BoardBuildTest, EveryRowsValueFindsItsOwnSlot) {
  Boot();
  for (std::size_t slot = 0; slot < BoardFile().events.size(); slot++) {
    SCOPED_TRACE(testing::Message() << "slot " << slot);
    EXPECT_EQ(FindEventDefinition(EventDefinitionTable, BoardFile().events[slot].value), &EventDefinitionTable[slot]);
  }
}

TEST_F(BoardBuildTest, EachRowsTableTextReachesItsRecordWhole) {
  Boot();
  for (std::size_t slot = 0; slot < BoardFile().events.size(); slot++) {
    const board::EventRow& row = BoardFile().events[slot];
    SCOPED_TRACE(testing::Message() << "slot " << slot << ", a text of " << row.text.size() << " characters");
    // A text, its zero and one more zero; no payload for an empty text.
    Bytes payload(row.text.begin(), row.text.end());
    if (!row.text.empty()) {
      payload.insert(payload.end(), {0, 0});
    }
    Bytes expected;
    AppendLittleEndian(expected, row.tag, 2);
    AppendLittleEndian(expected, 28 + payload.size(), 2);
    AppendLittleEndian(expected, row.value, 4);
    expected.insert(expected.end(), {0x01, row.severity, row.eventClass, 0x00, row.eventCode, 0x00});
    expected.insert(expected.end(), kBoardStamp.begin(), kBoardStamp.end());
    expected.insert(expected.end(), kBoardStamp.begin(), kBoardStamp.end());
    AppendLittleEndian(expected, 1, 4);
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(TableTextRecord(row.value), expected);
  }
}

TEST_F(BoardBuildTest, TheLongestTextFillsTheWholeRecord) {
  const auto longest = std::find_if(BoardFile().events.begin(), BoardFile().events.end(),
                                    [](const board::EventRow& row) { return row.text.size() == board::kLongestText; });
  if (longest == BoardFile().events.end()) {
    GTEST_SKIP() << "this board has no text of " << board::kLongestText << " characters";
  }
  Boot();
  for (const board::EventRow& row : BoardFile().events) {
    if (row.text.size() == board::kLongestText) {
      const Bytes record = TableTextRecord(row.value);
      ASSERT_EQ(record.size(), 258u);
      EXPECT_EQ(record[2] | record[3] << 8, 256);
      EXPECT_EQ(std::string(record.begin() + 30, record.begin() + 30 + 226), row.text);
      EXPECT_EQ(record[256], 0);
      EXPECT_EQ(record[257], 0);
    }
  }
}

TEST_F(BoardBuildTest, TheAssertionActionIsReadFromTheBoardsBankRegister) {
  const machine::BoardLayout& layout = machine.board.layout;
  for (const std::uint8_t action : {0x00, 0x02, 0x5A}) {
    machine.board.cmosExtendedBank.SetByte(layout.assertActionRegister, action);
    machine.bus.ClearAccesses();
    EXPECT_EQ(ReadAssertAction(), action);
    std::vector<std::uint16_t> ports;
    for (const machine::PortAccess& access : machine.bus.Accesses()) {
      ports.push_back(access.operation.port);
    }
    EXPECT_EQ(ports, (std::vector<std::uint16_t>{layout.extendedBankIndexPort, layout.extendedBankIndexPort,
                                                 layout.extendedBankDataPort, layout.extendedBankIndexPort}));
  }
}

TEST_F(BoardBuildTest, TheTimerIsMeasuredAcrossAWrapOfTheBoardsWidth) {
  // Fifty ticks before the count wraps at the board's width: a module that took
  // the timer for another width would not see the millisecond end.
  const std::uint32_t top = BoardFile().settings.acpiPmTimerWidth == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  machine.board.acpiPmTimer.SetValue(top - 50);
  machine.bus.ClearAccesses();
  const std::uint64_t frequency = MeasureTscFrequency();
  EXPECT_NEAR(static_cast<double>(frequency), static_cast<double>(machine::TimeStampCounter::kDefaultHertz),
              machine::TimeStampCounter::kDefaultHertz / 1000.0);
  const std::uint16_t timerPort = static_cast<std::uint16_t>(BoardFile().settings.acpiIoPortBaseAddress + 8);
  for (const machine::PortAccess& access : machine.bus.Accesses()) {
    EXPECT_EQ(access.operation.port, timerPort);
  }
  EXPECT_FALSE(machine.bus.Accesses().empty());
}

// The settings are read through the window of the controller's function on the
// board's bus, device and function, or through the board's super-I/O ports.
class BoardSettingsTest : public BoardBuildTest,
                          public testing::WithParamInterface<machine::ManagementControllerConfiguration::Window> {
 protected:
  BoardSettingsTest() : BoardBuildTest(Configuration(GetParam())) {}
};

TEST_P(BoardSettingsTest, ThePrintLevelComesFromTheBoardsController) { EXPECT_EQ(ReadDebugPrintLevel(), kEveryMessageLevel); }

INSTANTIATE_TEST_SUITE_P(Window, BoardSettingsTest,
                         testing::Values(machine::ManagementControllerConfiguration::Window::kUsable,
                                         machine::ManagementControllerConfiguration::Window::kNotProgrammed));

}  // namespace
}  // namespace vorel::test
