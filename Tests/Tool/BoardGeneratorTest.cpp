// vorel-board as the build runs it: a table of faulty board files, each with the
// one line it must print (board file, line, column, key and problem) and the
// exit status that stops the build; and the sources it writes for a good one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "Tests/Support/WholeFile.h"
#include "Tests/Tool/ProgramRun.h"
#include "Tools/vorel-board/BoardFile.h"
#include "Tools/vorel-sim/BoardChoice.h"

namespace vorel::board {
namespace {

using sim::test::RunProgram;
using sim::test::WriteTemporaryScenario;
using vorel::test::ReadWholeText;

// The five keys every row gives, with the values of a good row.
const std::pair<std::string, std::string> kRowKeys[] = {
    {"value", "1"}, {"class", "0x0A"}, {"code", "0x01"}, {"severity", "0x0F"}, {"tag", "0x01BF"}};

// A row, one line a key after [[event]]: `key` says `value` (an empty value
// leaves the key out), every other key that of a good row.
std::string RowWith(const std::string& key, const std::string& value) {
  std::string row = "[[event]]\n";
  for (const auto& [name, good] : kRowKeys) {
    const std::string& given = name == key ? value : good;
    if (!given.empty()) {
      row += name + " = " + given + "\n";
    }
  }
  return row;
}

// A complete row, six lines: [[event]] and its five required keys.
std::string Row(const std::string& value) { return RowWith("value", value); }

// A board of one good row after a table of the given lines.
std::string AfterTable(const std::string& table, const std::string& lines) {
  return "[" + table + "]\n" + lines + Row("1");
}

std::string Rows(int count) {
  std::string rows;
  for (int row = 0; row < count; row++) {
    rows += Row(std::to_string(row + 1));
  }
  return rows;
}

// One faulty board. The name goes into the test's name and the board's file name, so it must be
// unique and hold only characters GoogleTest takes in a test name.
struct BadBoard {
  const char* name;
  std::string text;
  std::string error;  // what follows "error: <file>:"
};

// Test names show the case by its name.
void PrintTo(const BadBoard& board, std::ostream* out) { *out << board.name; }

// Kept above kBadBoards, which joins this string into an entry while it is built: these objects
// are initialized in the order they are defined. kRowKeys, which Row reads, has to come before the
// table for the same reason.
const std::string kKnownRowKeys = "value, class, code, severity, tag, text, name, class_name, severity_name";

const BadBoard kBadBoards[] = {
    {"ValueZero", Row("0"), "2:9: key 'event[0].value': 0 ends the table: no row may list it"},
    {"ValueTwice", Rows(1) + Row("1"), "8:9: key 'event[1].value': 0x1 is listed by row 0 already (line 1)"},
    {"ValueBeyond32Bits", Row("0x100000000"), "2:9: key 'event[0].value': 0x100000000 is out of range (0x0 to 0xFFFFFFFF)"},
    {"MoreThan200Rows", Rows(201),
     "1202:1: key 'event[200].value': row 200 is beyond the table's 200 slots (0 to 199)"},
    {"ClassOverAByte", RowWith("class", "0x100"),
     "3:9: key 'event[0].class': 0x100 is out of range (0x0 to 0xFF)"},
    {"CodeOverAByte", RowWith("code", "256"),
     "4:8: key 'event[0].code': 0x100 is out of range (0x0 to 0xFF)"},
    {"SeverityNegative", RowWith("severity", "-1"),
     "5:12: key 'event[0].severity': -1 is out of range (0x0 to 0xFF)"},
    {"TagOverAWord", RowWith("tag", "0x10000"),
     "6:7: key 'event[0].tag': 0x10000 is out of range (0x0 to 0xFFFF)"},
    {"TagMissing", RowWith("tag", ""),
     "1:1: key 'event[0].tag': missing: every row gives value, class, code, severity and tag"},
    {"ClassAString", RowWith("class", "\"0x0A\""),
     "3:9: key 'event[0].class': expected an integer, found a string"},
    {"Text227Characters", Row("1") + "text = \"" + std::string(227, 'x') + "\"\n",
     "7:8: key 'event[0].text': 227 characters are more than a record holds (226 at most: the text and two zeros "
     "fill the 228-byte payload)"},
    {"TextWithATab", Row("1") + "text = \"one\\ttwo\"\n",
     "7:8: key 'event[0].text': character 4 is not printable ASCII (a space to '~')"},
    {"TextBeyondAscii", Row("1") + "text = \"caf\xC3\xA9\"\n",
     "7:8: key 'event[0].text': character 4 is not printable ASCII (a space to '~')"},
    {"ColumnAfterACharacterBeyondAscii", Row("1") + "name = \"\xC3\xA9t\xC3\xA9\"  \ntext = 7\n",
     "8:8: key 'event[0].text': expected a string, found an integer"},
    {"EmptyName", Row("1") + "name = \"\"\n", "7:8: key 'event[0].name': a name is not empty (leave the key out for none)"},
    {"UnknownRowKey", Row("1") + "colour = 1\n",
     "7:1: key 'event[0].colour': unknown key (known here: " + kKnownRowKeys + ")"},
    {"UnknownTable", "[board]\nname = \"x\"\n" + Row("1"),
     "1:2: key 'board': unknown key (known here: settings, hardware, event)"},
    {"NoRows", "[settings]\n", "1:1: key 'event': a board lists its events as [[event]] rows (at least one)"},
    {"EventNotRows", "event = 1\n", "1:9: key 'event': expected an array of tables ([[event]]), found an integer"},
    {"BankPortOverAByte", AfterTable("settings", "cmos_extended_bank_index_port = 0x100\n"),
     "2:33: key 'settings.cmos_extended_bank_index_port': 0x100 is out of range (0x0 to 0xFF)"},
    {"BankPortsTheSame",
     AfterTable("settings", "cmos_extended_bank_index_port = 0x72\ncmos_extended_bank_data_port = 0x72\n"),
     "3:32: key 'settings.cmos_extended_bank_data_port': 0x72 is the cmos_extended_bank_index_port as well: a "
     "device's index and data ports are two ports"},
    {"TimerWidth16", AfterTable("settings", "acpi_pm_timer_width = 16\n"),
     "2:23: key 'settings.acpi_pm_timer_width': 16 is not a timer width: ACPI's timer counts 24 or 32 bits"},
    {"AcpiBaseUnaligned", AfterTable("settings", "acpi_io_port_base_address = 0x402\n"),
     "2:29: key 'settings.acpi_io_port_base_address': 0x402 is not a multiple of 4: the timer at base + 8 is a dword "
     "port"},
    {"AcpiBaseTimerPastThePorts", AfterTable("settings", "acpi_io_port_base_address = 0xFFF8\n"),
     "2:29: key 'settings.acpi_io_port_base_address': 0xFFF8 is out of range (0x0 to 0xFFF4)"},
    {"TimeoutBeyond32Bits", AfterTable("settings", "real_time_clock_update_timeout = 4294967296\n"),
     "2:34: key 'settings.real_time_clock_update_timeout': 4294967296 is out of range (0 to 4294967295)"},
    {"UnknownSetting", AfterTable("settings", "acpi_base = 0x500\n"),
     "2:1: key 'settings.acpi_base': unknown key (known here: debug_property_mask, report_status_code_property_mask, "
     "maximum_ascii_string_length, minimum_pei_services_revision, acpi_io_port_base_address, acpi_pm_timer_width, "
     "real_time_clock_update_timeout, cmos_extended_bank_index_port, cmos_extended_bank_data_port, "
     "bios_nvram_region_size, management_controller_pci_bus)"},
    {"ClockPortBeyondThePorts", AfterTable("hardware", "clock_index_port = 0x10000\n"),
     "2:20: key 'hardware.clock_index_port': 0x10000 is out of range (0x0 to 0xFFFF)"},
    {"SuperIoPortsTheSame", AfterTable("hardware", "super_io_index_port = 0x4E\nsuper_io_data_port = 0x4E\n"),
     "3:22: key 'hardware.super_io_data_port': 0x4E is the super_io_index_port as well: a device's index and data "
     "ports are two ports"},
    {"PciDevice32", AfterTable("hardware", "settings_pci_device = 32\n"),
     "2:23: key 'hardware.settings_pci_device': 32 is out of range (0 to 31)"},
    {"PciFunction8", AfterTable("hardware", "settings_pci_function = 8\n"),
     "2:25: key 'hardware.settings_pci_function': 8 is out of range (0 to 7)"},
    {"ActionRegisterOverAByte", AfterTable("hardware", "assert_action_register = 0x180\n"),
     "2:26: key 'hardware.assert_action_register': 0x180 is out of range (0x0 to 0xFF)"},
    {"NotToml", Row("1") + "text = \"open\n", "7:13: key 'event[1].text': not valid TOML: Error while parsing string: unescaped control characters other than TAB (U+0009) are "
     "explicitly prohibited"},
};

class BadBoardTest : public testing::TestWithParam<BadBoard> {};

TEST_P(BadBoardTest, NamesTheLineColumnAndKeyAndStopsTheBuild) {
  const std::string file = WriteTemporaryScenario(std::string("board-") + GetParam().name + ".toml", GetParam().text);
  // replace_extension supplies the dot: board-ValueZero.toml gives the folder
  // board-ValueZero.sources beside it. The test does not make the folder, so finding it after the
  // run means the program did.
  const std::filesystem::path folder = std::filesystem::path(file).replace_extension("sources");
  // A folder left by an earlier run would fail the last check; a missing one is no error to
  // remove_all.
  std::filesystem::remove_all(folder);
  const auto run = RunProgram(VOREL_BOARD_PROGRAM, {file, folder.string()});
  EXPECT_EQ(run.exitStatus, 1);
  // Standard error is compared whole, so a second message fails the test too. The path must come
  // back just as it was passed in.
  EXPECT_EQ(run.err, "error: " + file + ":" + GetParam().error + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing is written for a faulty board";
}

INSTANTIATE_TEST_SUITE_P(Generator, BadBoardTest, testing::ValuesIn(kBadBoards),
                         [](const testing::TestParamInfo<BadBoard>& info) { return std::string(info.param.name); });

TEST(BoardGenerator, WritesTheRowsTextsAndSettingsOfAGoodBoard) {
  // The first text is a TOML literal string, in single quotes, so its double quotes and its
  // backslash are taken as they stand; the generator has to escape both for C++.
  const std::string file = WriteTemporaryScenario(
      "board-good.toml",
      "[settings]\nacpi_io_port_base_address = 0x1800\nacpi_pm_timer_width = 32\ncmos_extended_bank_index_port = "
      "0x74\ncmos_extended_bank_data_port = 0x75\n"
      "[hardware]\nclock_index_port = 0x70\nsettings_pci_function = 3\nassert_action_register = 0x40\n"
      "[[event]]\nvalue = 0x80100001\nclass = 0x2A\ncode = 0x03\nseverity = 0x09\ntag = 0x0187\n"
      "text = 'a \"quoted\" C:\\path'\nname = \"Fan\"\n"
      "[[event]]\nvalue = 0x80100002\nclass = 0xFF\ncode = 0x00\nseverity = 0x00\ntag = 0xFFFF\n"
      "[[event]]\nvalue = 0xFFFFFFFF\nclass = 1\ncode = 2\nseverity = 3\ntag = 4\ntext = \"~\"\n");
  const std::filesystem::path folder = std::filesystem::path(file).replace_extension("sources");
  // Sources left by an earlier run would hold the expected content and pass the checks even if
  // this run wrote nothing.
  std::filesystem::remove_all(folder);
  const auto run = RunProgram(VOREL_BOARD_PROGRAM, {file, folder.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string banner = "// Written by vorel-board from " + file + ": change the board file, not this.\n";
  // Numbers are written in hex at their field's width, however the board gave them: row 2's class
  // 1 becomes 0x01 and its tag 4 becomes 0x0004. The number at the end is the row's index from 0.
  EXPECT_EQ(ReadWholeText(folder / "EventDefinitionRows.inc"),
            banner +
                "  { 0x80100001, 0x2A, 0x03, 0x09, 0x0187 },  //   0\n"
                "  { 0x80100002, 0xFF, 0x00, 0x00, 0xFFFF },  //   1\n"
                "  { 0xFFFFFFFF, 0x01, 0x02, 0x03, 0x0004 },  //   2\n");
  // Row 1 has no text and so no entry; the index in front ties each text to its row, which is why
  // 2 follows 0.
  EXPECT_EQ(ReadWholeText(folder / "EventDefinitionTexts.inc"),
            banner + "  { 0, \"a \\\"quoted\\\" C:\\\\path\" },\n  { 2, \"~\" },\n");
  const std::string settings = ReadWholeText(folder / "BoardSettings.h");
  // Each line is searched for on its own, so lines not named here may change, but the padding
  // inside a named one is compared. PcdDebugPropertyMask and BoardClockDataPort are not given by
  // the board above, yet must be written with a value.
  for (const char* line : {"inline constexpr uint16_t PcdAcpiIoPortBaseAddress        = 0x1800;",
                           "inline constexpr uint8_t  PcdAcpiPmTimerWidth             = 32;",
                           "inline constexpr uint8_t  PcdCmosExtendedBankIndexPort    = 0x74;",
                           "inline constexpr uint8_t  PcdCmosExtendedBankDataPort     = 0x75;",
                           "inline constexpr uint8_t  PcdDebugPropertyMask            = 0x2F;",
                           "inline constexpr uint16_t BoardClockIndexPort       = 0x0070;",
                           "inline constexpr uint16_t BoardClockDataPort        = 0x0071;",
                           "inline constexpr uint8_t  BoardSettingsPciFunction  = 3;",
                           "inline constexpr uint8_t  BoardAssertActionRegister = 0x40;"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line;
  }
}

// Three runs on one folder: the first writes, the second finds the same content and must leave the
// file alone, the third finds a changed board and must write again.
TEST(BoardGenerator, LeavesAFileWhoseContentIsTheSame) {
  const std::string file = WriteTemporaryScenario("board-same.toml", Rows(2));
  const std::filesystem::path folder = std::filesystem::path(file).replace_extension("sources");
  std::filesystem::remove_all(folder);
  ASSERT_EQ(RunProgram(VOREL_BOARD_PROGRAM, {file, folder.string()}).exitStatus, 0);
  const auto written = std::filesystem::last_write_time(folder / "EventDefinitionRows.inc");
  // Set back an hour so that a rewrite shows: two runs close together could otherwise leave the
  // same time on a file system with coarse time stamps.
  std::filesystem::last_write_time(folder / "EventDefinitionRows.inc", written - std::chrono::hours(1));
  ASSERT_EQ(RunProgram(VOREL_BOARD_PROGRAM, {file, folder.string()}).exitStatus, 0);
  EXPECT_EQ(std::filesystem::last_write_time(folder / "EventDefinitionRows.inc"), written - std::chrono::hours(1));
  // The same name has to give the same path, because the next run still reads `file`.
  WriteTemporaryScenario("board-same.toml", Rows(3));
  ASSERT_EQ(RunProgram(VOREL_BOARD_PROGRAM, {file, folder.string()}).exitStatus, 0);
  EXPECT_NE(ReadWholeText(folder / "EventDefinitionRows.inc").find("//   2"), std::string::npos);
}

// The shipped default file is compared with a board of rows alone, which gets the reader's own
// defaults, so a value changed in one place and not the other fails here.
TEST(BoardFileReader, TheDefaultBoardSpellsOutEveryDefault) {
  const BoardFile given = LoadBoardFile(std::filesystem::path(VOREL_SOURCE_ROOT) / "Boards/default/board.toml");
  const BoardFile defaults = ParseBoardFile(Rows(1), "rows-only.toml");
  // The tuple compares the fields one by one. A field missing from the list is not compared, so a
  // setting added to BoardSettings has to be added here as well.
  const auto settings = [](const BoardSettings& s) {
    return std::tuple(s.debugPropertyMask, s.reportStatusCodePropertyMask, s.maximumAsciiStringLength,
                      s.minimumPeiServicesRevision, s.acpiIoPortBaseAddress, s.acpiPmTimerWidth,
                      s.realTimeClockUpdateTimeout, s.cmosExtendedBankIndexPort, s.cmosExtendedBankDataPort,
                      s.biosNvramRegionSize, s.managementControllerPciBus);
  };
  const auto hardware = [](const BoardHardware& h) {
    return std::tuple(h.clockIndexPort, h.clockDataPort, h.superIoIndexPort, h.superIoDataPort, h.settingsPciDevice,
                      h.settingsPciFunction, h.assertActionRegister);
  };
  EXPECT_EQ(settings(given.settings), settings(defaults.settings));
  EXPECT_EQ(hardware(given.hardware), hardware(defaults.hardware));
  EXPECT_EQ(given.events.size(), 33u);
}

// A run without --board takes the layout this program was built with: the
// default board file's, so the two ways to the default board are one.
TEST(BoardFileReader, TheBuiltLayoutIsTheDefaultBoardFiles) {
  EXPECT_EQ(sim::LoadBoard("default").layout, machine::BoardLayout{});
  // Without a board that must differ, the check above would also pass if LoadBoard gave the built
  // layout whatever the name.
  EXPECT_NE(sim::LoadBoard("example").layout, machine::BoardLayout{});
}

// The accepted side of two limits that kBadBoards crosses by one (201 rows, 227 characters), with
// the last printable ASCII character as the text.
TEST(BoardFileReader, A226CharacterTextAnd200RowsAreABoard) {
  const BoardFile board = ParseBoardFile(Rows(199) + Row("200") + "text = \"" + std::string(226, '~') + "\"\n",
                                         "full.toml");
  ASSERT_EQ(board.events.size(), kTableSlots);
  EXPECT_EQ(board.events[199].value, 200u);
  EXPECT_EQ(board.events[199].text, std::string(226, '~'));
  EXPECT_EQ(board.events[199].line, 1195u);
  // Find goes by a row's value, not its index: 200 is the value of events[199]. It points into the
  // board's own rows, and gives null for a value that no row lists.
  EXPECT_EQ(board.Find(200), &board.events[199]);
  EXPECT_EQ(board.Find(201), nullptr);
}

}  // namespace
}  // namespace vorel::board
