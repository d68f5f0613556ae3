// The scenario parser: a table of valid scenario texts, each with the whole
// Scenario it must give, and a table of invalid ones, each with the line, the key
// and the words of the error it must raise.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Tools/vorel-sim/ScenarioError.h"
#include "Tools/vorel-sim/ScenarioParser.h"

namespace vorel::sim {
namespace {

// Names the scenario when its text is passed in directly. The parser is expected to carry it into
// Scenario::source and to the start of the error text, so both tables are checked against it.
constexpr const char* kSource = "case.toml";

// One scenario text and the difference it makes. Because `expect` edits a default Scenario instead
// of listing a whole one, a field it leaves alone is thereby expected to keep its default.
struct ValidCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* text;
  // Turns the default scenario into the expected one.
  std::function<void(Scenario&)> expect;
};

// The starting point that each `expect` edits. It carries the source name because ParseScenario is
// given the same one and the two scenarios are compared whole.
Scenario DefaultScenario() {
  Scenario scenario;
  scenario.source = kSource;
  return scenario;
}

// Declared ahead of its definition, since TextReport builds on it.
ReportScenario ReportAt(std::uint32_t line);

// A report at `line` whose payload is `text` and its terminating zero.
ReportScenario TextReport(std::uint32_t line, const std::string& text) {
  ReportScenario report = ReportAt(line);
  // The bytes are copied as they stand, so a character beyond ASCII counts once per UTF-8 byte:
  // "caf\xc3\xa9" gives 5 bytes, and 6 with the zero.
  report.payload.assign(text.begin(), text.end());
  report.payload.push_back(0);
  return report;
}

// Leaves all but the line at its default. Lines count from 1 and mean the line of the `[[report]]`
// header, not that of its first key.
ReportScenario ReportAt(std::uint32_t line) {
  ReportScenario report;
  report.line = line;
  return report;
}

// Each entry is a test of its own. The texts pass through two levels of escapes: C++ resolves its
// own first, so `\\n` reaches the parser as a TOML escape, while `\n` is a real line ending. A hex
// escape in C++ takes in all hex digits that follow, which is why "\xd4\xa2" "b" is split in two:
// joined, the b would become part of the escape.
const ValidCase kValidCases[] = {
    {"EmptyFileIsTheDefaultPlatform", "", [](Scenario&) {}},
    {"CommentsOnly", "# nothing but a comment\n", [](Scenario&) {}},
    {"ClockEveryKey",
     "[clock]\ntime = 1999-12-31T23:59:58\nformat = \"binary-12h\"\nvalid = false\n"
     "registers = { \"0x08\" = 0x13, \"50\" = 0x2A }\nupdate_in_progress_reads = 3\n",
     [](Scenario& s) {
       // The members are in the order of the written time: year, month, day, hour, minute, second.
       s.clock.time = {1999, 12, 31, 23, 59, 58};
       s.clock.format = ClockFormat::kBinary12Hour;
       s.clock.valid = false;
       // Register numbers are quoted keys read in the base they are written in: "0x08" is 8, and
       // "50" is decimal, so 0x32.
       s.clock.registers = {{0x08, 0x13}, {0x32, 0x2A}};
       s.clock.updateInProgressReads = 3;
     }},
    {"ClockFormats", "[clock]\nformat = \"bcd-12h\"\n", [](Scenario& s) { s.clock.format = ClockFormat::kBcd12Hour; }},
    {"ClockStuckUpdate", "[clock]\nupdate_stuck = true\n", [](Scenario& s) { s.clock.updateStuck = true; }},
    {"ControllerEveryKey",
     "[controller]\nwindow = \"probe-fails\"\nsettings = { \"0x275\" = 9, \"0xFFFF\" = 0xFF }\n"
     "settings32 = { \"0x427\" = 0x80000040 }\n",
     [](Scenario& s) {
       s.controller.window = ControllerWindow::kProbeFails;
       // This is the whole expected content. The given 0x275 takes the place of the default print
       // level, which the next controller case, giving only 0x10, expects to find still there.
       // 0xFFFF is the highest offset accepted: 0x10000 is out of range in the invalid table.
       s.controller.settings = {{0x275, 9}, {0xFFFF, 0xFF}};
       // The 32-bit settings are kept apart from the byte settings, each under its own key.
       s.controller.settings32 = {{0x427, 0x80000040}};
     }},
    {"ControllerSettingsKeepTheDefaultPrintLevel", "[controller]\nsettings = { \"0x10\" = 1 }\n",
     [](Scenario& s) { s.controller.settings = {{0x10, 1}, {kPrintLevelSetting, kDefaultPrintLevelSelection}}; }},
    {"ControllerWindowNoDevice", "[controller]\nwindow = \"no-device\"\n",
     [](Scenario& s) { s.controller.window = ControllerWindow::kNoDevice; }},
    {"CmosActionByte", "[cmos]\nassert_action = 0xFF\n", [](Scenario& s) { s.cmos.assertAction = 0xFF; }},
    {"AcpiTimer", "[acpi_timer]\nrunning = false\nstart = 0xFFFF00\n",
     [](Scenario& s) { s.acpiTimer = {false, 0xFFFF00}; }},
    {"ProcessorCounterRate", "[processor]\ntsc_hertz = 1000\n", [](Scenario& s) { s.processor.tscHertz = 1000; }},
    {"SelectorsEveryKey",
     "[selectors]\nclock_index = 0x8A\nextended_bank_index = 5\npci_address = 0x80000010\n"
     "super_io_index = 0x20\nlogical_device = 3\nsettings_page = 0x123\n",
     [](Scenario& s) { s.selectors = {0x8A, 5, 0x80000010, 0x20, 3, 0x123}; }},
    {"SelectorsSome", "[selectors]\npci_address = 0\n", [](Scenario& s) { s.selectors.pciAddress = 0; }},
    {"FirmwareFaults", "[firmware]\nstatus_code_handler = \"refuses\"\nevent_log = \"absent\"\n",
     [](Scenario& s) { s.firmware = {HandlerPresence::kRefuses, EventLogPresence::kAbsent}; }},
    {"ReportDefaults", "[[report]]\n", [](Scenario& s) { s.reports = {ReportAt(1)}; }},
    {"ReportEveryKey",
     "\n[[report]]\nvalue = 0x801000C1\ntype = 0x80000002\ndata_type = 9\nsize = 300\n"
     "payload = \"05 41\\n42 00\"\naddress = 0x12345678\nrepeat = 3\n",
     [](Scenario& s) {
       ReportScenario report = ReportAt(2);
       report.value = 0x801000C1;
       report.type = 0x80000002;
       report.dataType = 9;
       // A given size is kept even where it disagrees with the payload: 300 here, against 4 bytes.
       report.size = 300;
       // The TOML string holds a line ending between 41 and 42, which separates bytes just as a
       // blank does.
       report.payload = {0x05, 0x41, 0x42, 0x00};
       report.address = 0x12345678;
       // The scenario keeps the count; it is not spread out into three reports at this stage.
       report.repeat = 3;
       s.reports = {report};
     }},
    {"ReportTextGetsItsZero", "[[report]]\ntext = \"AB\"\n",
     [](Scenario& s) {
       ReportScenario report = ReportAt(1);
       // Two characters become three bytes, as the zero is part of the payload.
       report.payload = {'A', 'B', 0};
       s.reports = {report};
     }},
    {"ReportPayloadWithoutBlanks", "[[report]]\npayload = \"DEadBEef\"\n",
     [](Scenario& s) {
       ReportScenario report = ReportAt(1);
       // Digits may be of either case, even within one string, and pairs need nothing between
       // them.
       report.payload = {0xDE, 0xAD, 0xBE, 0xEF};
       s.reports = {report};
     }},
    // Characters beyond ASCII reach the reader as escapes; a literal string as
    // the basic string of the same value. Every form keeps its value.
    {"Utf8InALiteralStringWithBackslashAndQuote", "[[report]]\ntext = 'caf\xc3\xa9 \\ \"q\"'\n",
     [](Scenario& s) { s.reports = {TextReport(1, "caf\xc3\xa9 \\ \"q\"")}; }},
    {"Utf8InAMultiLineLiteralEndingInQuotes", "[[report]]\ntext = \'\'\'\xf0\x9f\x94\xa5\'\'x\'\'\'\'\'\n",
     [](Scenario& s) { s.reports = {TextReport(1, "\xf0\x9f\x94\xa5\'\'x\'\'")}; }},
    {"Utf8AfterALineEndingBackslash", "[[report]]\ntext = \"\"\"a \\\n  \xd4\xa2" "b\"\"\"\n",
     [](Scenario& s) { s.reports = {TextReport(1, "a \xd4\xa2" "b")}; }},
    {"ReportAddressZeroMeansNone", "[[report]]\naddress = 0\n",
     [](Scenario& s) {
       ReportScenario report = ReportAt(1);
       report.address = 0;
       s.reports = {report};
     }},
    {"Utf8InCommentsAndStrings",
     "\xef\xbb\xbf# caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x94\xa5\n[[report]] # r\xc3\xa9sum\xc3\xa9\n"
     "text = \"caf\xc3\xa9 # not a comment\"\n",
     [](Scenario& s) {
       ReportScenario report = ReportAt(2);
       // Inside the quotes a # is an ordinary character, so the text is expected to run on to the
       // closing quote.
       const std::string text = "caf\xc3\xa9 # not a comment";
       report.payload.assign(text.begin(), text.end());
       report.payload.push_back(0);
       s.reports = {report};
     }},
    {"ClockRegisterAWithoutItsUpdateBit", "[clock]\nregisters = { \"0x0A\" = 0x26 }\n",
     [](Scenario& s) { s.clock.registers = {{0x0A, 0x26}}; }},
    {"ReportsKeepTheirOrder", "[[report]]\nvalue = 1\n[[report]]\nvalue = 2\n",
     [](Scenario& s) {
       ReportScenario first = ReportAt(1);
       first.value = 1;
       ReportScenario second = ReportAt(3);
       second.value = 2;
       // The order matters to the comparison: the same reports the other way round would fail.
       s.reports = {first, second};
     }},
};

// GoogleTest finds this by the argument's type and prints the case by its name; otherwise it would
// fall back to dumping the struct's raw bytes.
void PrintTo(const ValidCase& valid, std::ostream* out) { *out << valid.name; }

// Holds no state of its own; it ties the tests below to ValidCase as their parameter.
class ValidScenario : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidScenario, GivesTheWholeExpectedScenario) {
  // Built anew for each case, so no edit carries over from one case to the next.
  Scenario expected = DefaultScenario();
  GetParam().expect(expected);
  // Comparing whole scenarios also catches a key that changes a field it should leave alone. A
  // ScenarioError thrown here fails the test too, as GoogleTest reports an exception that escapes
  // the test body.
  EXPECT_EQ(ParseScenario(GetParam().text, kSource), expected);
}

// The names come from the table instead of an index, as in
// Cases/ValidScenario.GivesTheWholeExpectedScenario/CommentsOnly, so inserting a case does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, ValidScenario, ::testing::ValuesIn(kValidCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One text that must be refused and what the error has to say. The line and key must match
// exactly, the problem only in part, so the rest of the message can be reworded without touching
// the table.
struct InvalidCase {
  const char* name;
  const char* text;
  // Counts from 1 and is the line of the offending key or byte, which need not be that of the
  // table's header.
  std::uint32_t line;
  // The dotted path to the key, spelled as the file spells it: register "12" stays
  // clock.registers.12. Reports count from 1, as in report[2].valu. It is empty where the error
  // belongs to no key, as with a bad byte.
  const char* key;
  const char* problem;  // words the error must contain
};

const InvalidCase kInvalidCases[] = {
    {"SyntaxError", "[clock\n", 1, "", "not valid TOML"},
    {"Utf8Overlong", "[clock]\n# \xc0\xaf\n", 2, "", "byte 0xC0 is not valid UTF-8"},
    {"Utf8LoneContinuation", "# \x80\n", 1, "", "byte 0x80 is not valid UTF-8"},
    {"Utf8CutAtTheEnd", "[[report]]\ntext = \"caf\xc3", 2, "", "byte 0xC3 is not valid UTF-8"},
    {"Utf8Surrogate", "[[report]]\ntext = \"\xed\xa0\x80\"\n", 2, "", "byte 0xED is not valid UTF-8"},
    {"Utf8BeyondTheLastCodePoint", "# \xf4\x90\x80\x80\n", 1, "", "byte 0xF4 is not valid UTF-8"},
    {"Latin1Byte", "[clock]\n# caf\xe9\n", 2, "", "byte 0xE9 is not valid UTF-8"},
    {"BeyondAsciiInABareKey", "[clock]\ncaf\xc3\xa9 = 1\n", 2, "", "outside a string or a comment"},
    // A quote where no string can start opens none: the reader would still be
    // reading the bare value (or what follows a closed string) there.
    {"BeyondAsciiAfterAQuoteInABareValue", "[[report]]\nvalue = 0x80\"\xc3\xa9\"\n", 2, "",
     "outside a string or a comment"},
    {"BackslashBeforeBeyondAscii", "[[report]]\ntext = \"\\\xc3\xa9\"\n", 2, "", "no escape TOML knows"},
    {"BeyondAsciiAfterAClosedString", "[[report]]\ntext = \"\"\"x\"\"\"\"\xef\xba\xbf\"\n", 2, "",
     "outside a string or a comment"},
    {"ClockRegisterDNotStored", "[clock]\nregisters = { \"0x0D\" = 0x00 }\n", 2, "clock.registers.0x0D",
     "use 'clock.valid'"},
    {"ClockRegisterCNotStored", "[clock]\nregisters = { \"12\" = 0x70 }\n", 2, "clock.registers.12", "read-only"},
    {"ClockUpdateBitNotStored", "[clock]\nregisters = { \"0x0A\" = 0xA6 }\n", 2, "clock.registers.0x0A",
     "use 'clock.update_in_progress_reads' or 'clock.update_stuck'"},
    {"BlanksInsideATableHeaderKey", "[[re   port]]\n", 1, "", "not valid TOML"},
    {"DuplicateTable", "[cmos]\n[cmos]\n", 2, "", "not valid TOML"},
    // A syntax error in a value names the key it is the value of, where the text shows one.
    {"SyntaxErrorInAValue", "[cmos]\nassert_action = 12a\n", 2, "cmos.assert_action", "not valid TOML"},
    {"SyntaxErrorInASecondReportsValue", "[[report]]\nvalue = 1\n[[report]]\nvalue = 0x80zz\n", 4,
     "report[2].value", "not valid TOML"},
    {"SyntaxErrorInADottedKeysValue", "clock.time = 2024-03-14x\n", 1, "clock.time", "not valid TOML"},
    {"SyntaxErrorAfterAMultiLineString", "[[report]]\ntext = \"\"\"\n[clock]\n\"\"\"\nsize = 1x\n", 5,
     "report[1].size", "not valid TOML"},
    {"SyntaxErrorWithoutAValue", "[cmos]\nassert_action = \n", 2, "cmos.assert_action", "not valid TOML"},
    {"UnknownTopLevelTable", "[clocks]\n", 1, "clocks", "unknown key"},
    {"UnknownClockKey", "[clock]\ntime = 2024-01-01T00:00:00\nzone = 1\n", 3, "clock.zone", "unknown key"},
    {"UnknownReportKey", "[[report]]\nvalue = 1\n[[report]]\nvalu = 2\n", 4, "report[2].valu", "unknown key"},
    {"ClockTimeNotADateTime", "[clock]\ntime = \"2024-01-01\"\n", 2, "clock.time", "local date-time"},
    {"ClockTimeOnlyADate", "[clock]\ntime = 2024-01-01\n", 2, "clock.time", "local date-time"},
    {"ClockTimeWithOffset", "[clock]\ntime = 2024-01-01T00:00:00Z\n", 2, "clock.time", "without a time zone"},
    {"ClockFormatUnknown", "[clock]\nformat = \"bcd-25h\"\n", 2, "clock.format", "\"bcd-24h\""},
    {"ClockValidNotBoolean", "[clock]\nvalid = 1\n", 2, "clock.valid", "expected a boolean"},
    {"ClockRegisterNumberTooLarge", "[clock]\nregisters = { \"0x80\" = 1 }\n", 2, "clock.registers.0x80",
     "out of range"},
    {"ClockRegisterKeyNotANumber", "[clock]\nregisters = { \"month\" = 1 }\n", 2, "clock.registers.month",
     "expected a number"},
    {"ClockRegisterValueTooLarge", "[clock]\nregisters = { \"0x08\" = 0x100 }\n", 2, "clock.registers.0x08",
     "out of range"},
    {"ClockRegisterSameNumberTwice", "[clock]\nregisters = { \"8\" = 1, \"0x08\" = 2 }\n", 2,
     "clock.registers.8", "second time"},
    {"ClockRegistersNotATable", "[clock]\nregisters = 5\n", 2, "clock.registers", "expected a table"},
    {"ControllerWindowUnknown", "[controller]\nwindow = \"open\"\n", 2, "controller.window", "\"probe-fails\""},
    {"ControllerSettingOffsetBeyond16Bits", "[controller]\nsettings = { \"0x10000\" = 1 }\n", 2,
     "controller.settings.0x10000", "out of range"},
    {"ControllerSettingNegative", "[controller]\nsettings = { \"0x275\" = -1 }\n", 2,
     "controller.settings.0x275", "out of range"},
    {"ControllerSetting32TooLarge", "[controller]\nsettings32 = { \"0x427\" = 0x100000000 }\n", 2,
     "controller.settings32.0x427", "out of range"},
    {"CmosActionTooLarge", "[cmos]\nassert_action = 256\n", 2, "cmos.assert_action", "out of range"},
    {"CmosActionNotAnInteger", "[cmos]\nassert_action = 2.0\n", 2, "cmos.assert_action", "floating-point"},
    {"AcpiTimerStartBeyond24Bits", "[acpi_timer]\nstart = 0x1000000\n", 2, "acpi_timer.start", "out of range"},
    {"ProcessorCounterStopped", "[processor]\ntsc_hertz = 0\n", 2, "processor.tsc_hertz", "out of range"},
    {"SelectorPciAddressTooLarge", "[selectors]\npci_address = 0x100000000\n", 2, "selectors.pci_address",
     "out of range"},
    {"SelectorPageBeyond16Bits", "[selectors]\nsettings_page = 0x10000\n", 2, "selectors.settings_page",
     "out of range"},
    {"SelectorUnknown", "[selectors]\npage = 1\n", 2, "selectors.page", "unknown key"},
    {"FirmwareHandlerUnknown", "[firmware]\nstatus_code_handler = \"broken\"\n", 2, "firmware.status_code_handler",
     "\"refuses\""},
    {"FirmwareEventLogNotAString", "[firmware]\nevent_log = false\n", 2, "firmware.event_log", "expected a string"},
    {"ReportNotAnArrayOfTables", "[report]\nvalue = 1\n", 1, "report", "array of tables"},
    {"ReportValueTooLarge", "[[report]]\nvalue = 0x100000000\n", 2, "report[1].value", "out of range"},
    {"ReportValueNegative", "[[report]]\nvalue = -1\n", 2, "report[1].value", "out of range"},
    {"ReportTypeNotAnInteger", "[[report]]\ntype = \"error\"\n", 2, "report[1].type", "expected an integer"},
    {"ReportDataTypeTooLarge", "[[report]]\ndata_type = 0x100\n", 2, "report[1].data_type", "out of range"},
    {"ReportSizeBeyond16Bits", "[[report]]\nsize = 65536\n", 2, "report[1].size", "out of range"},
    {"ReportPayloadOddDigits", "[[report]]\npayload = \"01 2\"\n", 2, "report[1].payload", "hex bytes"},
    {"ReportPayloadNotHex", "[[report]]\npayload = \"zz\"\n", 2, "report[1].payload", "hex bytes"},
    {"ReportPayloadAndText", "[[report]]\npayload = \"00\"\ntext = \"A\"\n", 3, "report[1].text", "not both"},
    {"ReportPayloadTooLong", "[[report]]\ntext = \"" /* 1024 characters and the zero */
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123"
                             "0123456789012345678901234567890123456789012345678901234567890123\"\n",
     2, "report[1].text", "1025 bytes"},
    {"ReportAddressNegative", "[[report]]\naddress = -4\n", 2, "report[1].address", "out of range"},
    {"ReportRepeatZero", "[[report]]\nrepeat = 0\n", 2, "report[1].repeat", "out of range"},
    {"ReportRepeatTooMany", "[[report]]\nrepeat = 1001\n", 2, "report[1].repeat", "out of range"},
    {"ReportsTooManyInAll", "[[report]]\nrepeat = 1000\n[[report]]\nrepeat = 1000\n[[report]]\nrepeat = 1\n", 6,
     "report[3].repeat", "more than 2000 reports"},
    {"PayloadsTooLargeInAll", "[[report]]\nrepeat = 121\npayload = \"" 
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f"
     "000102030405060708090a0b0c0d0e0f000102030405060708090a0b0c0d0e0f\"\n",
     3, "report[1].payload", "more than 120000 bytes"},
};

// Serves the same purpose as the one for ValidCase: a failure shows the case's name.
void PrintTo(const InvalidCase& invalid, std::ostream* out) { *out << invalid.name; }

// Ties the test below to InvalidCase and holds no state.
class InvalidScenario : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidScenario, NamesTheFileLineAndKey) {
  const InvalidCase& invalid = GetParam();
  try {
    // The result is dropped, since only the exception matters.
    ParseScenario(invalid.text, kSource);
    // Reached only if nothing was thrown. FAIL returns from the test at once, and an exception of
    // another type is not caught below, so it fails the test as well.
    FAIL() << "the scenario was accepted";
  } catch (const ScenarioError& error) {
    EXPECT_EQ(error.File(), kSource);
    // The full message goes with each failure, so a wrong line or key can be judged without a
    // debugger.
    EXPECT_EQ(error.Line(), invalid.line) << error.what();
    EXPECT_EQ(error.Key(), invalid.key) << error.what();
    // Looks for the words anywhere in the message, so a case can pick out the part that tells its
    // error from others.
    EXPECT_NE(std::string(error.what()).find(invalid.problem), std::string::npos) << error.what();
    // rfind from position 0 can match only at the very start, so this checks a prefix, such as
    // "case.toml:2:". The column that follows it is left to the tests further down.
    EXPECT_EQ(std::string(error.what()).rfind(std::string(kSource) + ":" + std::to_string(invalid.line) + ":", 0), 0u)
        << error.what();
  }
}

// Uses the same naming as the valid cases; the suites differ in their fixture, so both can be
// called Cases.
INSTANTIATE_TEST_SUITE_P(Cases, InvalidScenario, ::testing::ValuesIn(kInvalidCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader sees an escape where the file has a character: its error columns
// are the file's all the same.
TEST(ScenarioText, ErrorsAfterEscapedCharactersKeepTheFilesColumns) {
  struct Case {
    const char* text;
    // Counts characters of the file from 1, neither its bytes nor the characters of the escaped
    // form.
    std::uint32_t column;
  };
  // In both texts the opening quote is in column 8, the two characters are in 9 and 10, the
  // closing quote is in 11 and the stray x in 13. Counted in bytes, the first x would be in column
  // 17, because its two characters take 2 and 4 bytes. In the second, C++ reduces the four
  // backslashes to two, which a TOML literal string takes as they are.
  const Case cases[] = {
      {"[[report]]\ntext = \"\xc3\xa9\xf0\x9f\x94\xa5\" x\n", 13},  // the stray x after two characters
      {"[[report]]\ntext = '\\\\' x\n", 13},                           // after two escaped backslashes
  };
  for (const Case& c : cases) {
    // Adds the text to any failure inside the loop, which would otherwise not tell which case it
    // came from.
    SCOPED_TRACE(c.text);
    try {
      ParseScenario(c.text, kSource);
      // ADD_FAILURE records the failure and goes on, so the second case still runs; FAIL would
      // leave the test.
      ADD_FAILURE() << "the scenario was accepted";
    } catch (const ScenarioError& error) {
      EXPECT_EQ(error.Line(), 2u);
      EXPECT_EQ(error.Column(), c.column) << error.what();
    }
  }
}

// Columns count characters, so an invalid byte after "é" is placed where an editor shows it.
TEST(ScenarioText, InvalidUtf8IsPlacedByLineAndColumn) {
  try {
    ParseScenario("[clock]\n# caf\xc3\xa9 \xff\n", kSource);
    FAIL() << "the scenario was accepted";
  } catch (const ScenarioError& error) {
    EXPECT_EQ(error.Line(), 2u);
    EXPECT_EQ(error.Column(), 8u) << error.what();
  }
}

// Each range in the base its key is documented in.
TEST(ScenarioRanges, ShownInTheKeysDocumentedBase) {
  // Each pair is a text and the words its error must contain. Counts and sizes are shown in
  // decimal, the report's value and the timer's start in hex, and the limits in the message belong
  // to the range themselves. Most inputs are the first number past the upper limit, such as 65536
  // for a size of at most 65535, so a limit moved by one would show up here.
  const std::pair<const char*, const char*> cases[] = {
      {"[[report]]\nrepeat = 1001\n", "1001 is out of range (1 to 1000)"},
      {"[clock]\nupdate_in_progress_reads = 1000001\n", "(0 to 1000000)"},
      {"[[report]]\nsize = 65536\n", "65536 is out of range (0 to 65535)"},
      {"[[report]]\nvalue = 0x100000000\n", "0x100000000 is out of range (0x0 to 0xFFFFFFFF)"},
      {"[acpi_timer]\nstart = 0x1000000\n", "(0x0 to 0xFFFFFF)"},
  };
  for (const auto& [text, words] : cases) {
    try {
      ParseScenario(text, kSource);
      // The loop goes on after a failure, so the message carries the text to tell the cases apart.
      ADD_FAILURE() << text << " was accepted";
    } catch (const ScenarioError& error) {
      EXPECT_NE(std::string(error.what()).find(words), std::string::npos) << error.what();
    }
  }
}

// LoadScenario reads from a path, unlike ParseScenario, so it can fail before there is any text.
// That failure must arrive as the same exception type, so that a caller needs only one handler.
TEST(ScenarioFile, MissingFileIsAnErrorNamingIt) {
  try {
    LoadScenario("/nonexistent/scenario.toml");
    FAIL() << "a missing file was accepted";
  } catch (const ScenarioError& error) {
    EXPECT_EQ(error.File(), "/nonexistent/scenario.toml");
    // Lines count from 1, so 0 stands for an error that belongs to no line.
    EXPECT_EQ(error.Line(), 0u);
    EXPECT_NE(std::string(error.what()).find("cannot be read"), std::string::npos) << error.what();
  }
}

TEST(ScenarioFile, FolderIsAnError) {
  // The temporary folder exists, so finding the path is not enough: something there that cannot be
  // read as a file must be refused too.
  EXPECT_THROW(LoadScenario(std::filesystem::temp_directory_path()), ScenarioError);
}

TEST(ScenarioFile, ReadsAFileAndNamesItInErrors) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "vorel-sim-parser-test.toml";
  std::ofstream(path) << "[cmos]\nassert_action = 2\n[clock]\nformat = 3\n";
  try {
    LoadScenario(path);
    FAIL() << "a wrong type was accepted";
  } catch (const ScenarioError& error) {
    // In `format = 3` the value starts in column 10, so the position points at the value and not
    // at the key. Only the start of the message is compared, and the path must appear there just
    // as it was passed in.
    EXPECT_EQ(std::string(error.what()).rfind(path.string() + ":4:10: key 'clock.format': expected a string", 0), 0u)
        << error.what();
  }
  std::filesystem::remove(path);
}

TEST(HexBytes, AcceptsPairsWithBlanksBetweenThem) {
  // Blanks, tabs and line endings may stand before, between and after the pairs, and digits may be
  // of either case.
  EXPECT_EQ(ParseHexBytes(" 00\tff\n7A "), (std::vector<std::uint8_t>{0x00, 0xFF, 0x7A}));
  // An empty string is a valid list of no bytes, distinct from the nullopt that marks a malformed
  // one.
  EXPECT_EQ(ParseHexBytes(""), std::vector<std::uint8_t>{});
  // A blank may not split a pair: each 0 here would be half a byte, so the input is refused and
  // not read as 00.
  EXPECT_EQ(ParseHexBytes("0 0"), std::nullopt);
  // Bytes take no prefix, since x is not a hex digit.
  EXPECT_EQ(ParseHexBytes("0x00"), std::nullopt);
}

}  // namespace
}  // namespace vorel::sim
