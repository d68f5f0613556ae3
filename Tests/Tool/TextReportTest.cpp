// The readable report's clock lines: the time the registers hold, read in the
// data mode and hour format register B gives, one row per form.
#include <gtest/gtest.h>

#include "Tools/vorel-sim/RecordText.h"
#include "Tools/vorel-sim/TextReport.h"

namespace vorel::sim {
namespace {

// Each row changes only hours, register B and month; the other registers are the same in every
// row. In register B, 0x02 selects 24-hour mode, 0x04 binary data and 0x80 halts updates, so 0x00
// means BCD with 12-hour time and 0x82 is BCD, 24-hour, halted.
struct ClockCase {
  const char* name;
  std::uint8_t hours;
  std::uint8_t registerB;
  std::uint8_t month;
  const char* expected;  // the "clock" line of the run's end
};

// The test framework finds this by argument-dependent lookup when it prints a parameter. Without
// it a row would be printed as the raw bytes of the struct, pointer values included.
void PrintTo(const ClockCase& clockCase, std::ostream* out) { *out << clockCase.name; }

// Seconds 0x30, minutes 0x15, day 0x09, year 0x24, century 0x20.
const ClockCase kClockCases[] = {
    {"Bcd24Hour", 0x23, 0x02, 0x03, "2024-03-09 23:15:30  (BCD, 24-hour, valid)"},
    {"Bcd12HourMidnight", 0x12, 0x00, 0x03, "2024-03-09 00:15:30  (BCD, 12-hour, valid)"},
    {"Bcd12HourNoon", 0x92, 0x00, 0x03, "2024-03-09 12:15:30  (BCD, 12-hour, valid)"},
    {"Bcd12HourOnePm", 0x81, 0x00, 0x03, "2024-03-09 13:15:30  (BCD, 12-hour, valid)"},
    {"Binary24Hour", 0x17, 0x06, 0x03, "2036-03-09 23:21:48  (binary, 24-hour, valid)"},
    {"Binary12HourElevenPm", 0x8B, 0x04, 0x03, "2036-03-09 23:21:48  (binary, 12-hour, valid)"},
    {"SetBitShown", 0x23, 0x82, 0x03, "2024-03-09 23:15:30  (BCD, 24-hour, valid, updates halted)"},
    {"MonthThatDoesNotDecode", 0x23, 0x02, 0x1A, "(a register does not decode)  (BCD, 24-hour, valid)"},
};

class ClockLine : public ::testing::TestWithParam<ClockCase> {};

// In 12-hour mode bit 7 of the hours is PM and the rest counts 1 to 12. So 0x12 is midnight (00),
// 0x92 is noon (12), 0x81 is 13, and binary 0x8B is 11 PM, 23.
TEST_P(ClockLine, ReadsTheRegistersAsRegisterBSays) {
  const ClockCase& clockCase = GetParam();
  SimulationResult result;
  // The position in this list is the register's number: seconds at 0, minutes at 2, hours at 4,
  // day at 7, month at 8, year at 9, then A to D. The zeros between are the alarms and the day of
  // the week. Register D's 0x80 is what makes the line say "valid". Read as binary, the same 0x24,
  // 0x15 and 0x30 are 36, 21 and 48, hence 2036 and 23:21:48 in the binary rows.
  result.clockAtEnd.timeAndControl = {0x30, 0, 0x15, 0, clockCase.hours, 0, 0, 0x09, clockCase.month, 0x24,
                                      0x26, clockCase.registerB, 0, 0x80};
  // The binary rows still expect 20 for this byte, so the century is read as BCD whatever register
  // B says.
  result.clockAtEnd.century = 0x20;
  const std::string text = WriteText(result);
  // The needle runs from the line's indentation to its newline, so anything added after the
  // closing bracket fails the row too.
  EXPECT_NE(text.find(std::string("  clock         ") + clockCase.expected + "\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Forms, ClockLine, ::testing::ValuesIn(kClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the hours keep their PM bit as 81 instead of becoming 13, and the century goes under its
// own register number, 32. Register D is zero this time, which turns the decoded line to "not
// valid".
TEST(TextReport, ClockRegistersShownRaw) {
  SimulationResult result;
  result.clockAtEnd.timeAndControl = {0x30, 0, 0x15, 0, 0x81, 0, 0, 0x09, 0x03, 0x24, 0x26, 0x00, 0x00, 0x00};
  result.clockAtEnd.century = 0x20;
  EXPECT_NE(WriteText(result).find("00=30 02=15 04=81 07=09 08=03 09=24 32=20  A=26 B=00 C=00 D=00\n"),
            std::string::npos);
  EXPECT_NE(WriteText(result).find("(BCD, 12-hour, not valid)"), std::string::npos);
}

// Selectors a run read back are shown as they stand; a machine that cannot read
// them back says so rather than showing zeros it never read.
TEST(TextReport, SelectorsShownOnlyWhereReadBack) {
  SimulationResult result;
  // The last member is printed in array order, so 0xEF belongs to 0x2D and 0xDE to 0x30.
  result.machineAtEnd = MachineState{0x32, 0x00, 0x80000000, 0x2E, 0x0B, 0x13, {0xEF, 0xBE, 0xAD, 0xDE}};
  const std::string read = WriteText(result);
  EXPECT_NE(read.find("  index ports   clock 0x32, extended bank 0x00, PCI address 0x80000000\n"), std::string::npos)
      << read;
  EXPECT_NE(read.find("  probe bytes   settings 0x2D..0x30 = ef be ad de\n"), std::string::npos) << read;
  EXPECT_EQ(read.find("not read back"), std::string::npos) << read;

  // Only this optional changes between the two texts. Each text is searched for the other's
  // wording as well, so the two forms are shown to exclude each other.
  result.machineAtEnd.reset();
  const std::string unread = WriteText(result);
  EXPECT_NE(unread.find("  selectors     not read back on this machine\n"), std::string::npos) << unread;
  EXPECT_EQ(unread.find("index ports"), std::string::npos) << unread;
  EXPECT_EQ(unread.find("probe bytes"), std::string::npos) << unread;
}

// Counted adds an "s" unless a third argument gives the plural, as "accesses" needs. Only a count
// of exactly 1 takes the singular here; zero takes the plural.
TEST(TextReport, PluralsAndTheSummaryLine) {
  EXPECT_EQ(Counted(0, "record"), "0 records");
  EXPECT_EQ(Counted(1, "byte"), "1 byte");
  EXPECT_EQ(Counted(2, "access", "accesses"), "2 accesses");
  SimulationResult result;
  result.reports.resize(1);
  result.reports[0].records = {{1, {0xBF, 0x01}}};
  result.reports[0].diagnostics.messages = {{0x40, "x", "x"}};
  EXPECT_EQ(SummaryLine(result), "Summary: 1 report made, 1 record logged, 1 message, 0 assertions, no fault");
  // The same result gains a fault, and only the last part of the line may change: the fault's kind
  // replaces "no fault".
  result.fault.emplace();
  result.fault->kind = "runaway";
  EXPECT_EQ(SummaryLine(result), "Summary: 1 report made, 1 record logged, 1 message, 0 assertions, fault runaway");
  TextOptions summary;
  // At this level the text is compared whole, so nothing may stand before the summary line or
  // after its newline.
  summary.detail = TextDetail::kSummary;
  EXPECT_EQ(WriteText(result, summary), SummaryLine(result) + "\n");
}

// A stage's lines come in the order its events happened, each after its virtual
// time, whatever the order of the lists they come from; what no event accounts
// for follows without a time.
TEST(TextReport, AStagesEventsInTheOrderTheyHappened) {
  SimulationResult result;
  result.start.registered = true;
  ReportResult& report = result.reports.emplace_back();
  report.report = 1;
  report.result = 0;
  report.records = {{1, {0xBF, 0x01}}};
  // The second message has no event below, so it is the one that must follow the result without a
  // time.
  report.diagnostics.messages = {{0x80000000, "%a", "Data size > 228 \n"}, {0x40, "%a", "left over\n"}};
  report.diagnostics.assertions = {{"x.cpp", 7, "Size > 0"}};
  report.diagnostics.arrival = {Diagnostics::Kind::kMessage, Diagnostics::Kind::kAssertion,
                                Diagnostics::Kind::kMessage};
  // An event names its entry by kind and by index within that kind's own list. Times are in
  // picoseconds and are printed in microseconds with three decimals: 7250000 becomes 7.250 us.
  report.events = {{StageEvent::Kind::kMessage, 0, 5000000},
                   {StageEvent::Kind::kAssertion, 0, 6000000},
                   {StageEvent::Kind::kRecord, 0, 7250000},
                   {StageEvent::Kind::kResult, 0, 9000000}};
  const std::string text = WriteText(result);
  const std::vector<std::string> lines{
      "         5.000 us  message (error): Data size > 228 \n",
      "         6.000 us  ASSERT x.cpp(7): Size > 0\n",
      "         7.250 us  record 1: Log(kind 1, 2 bytes)\n",
      "         9.000 us  result        EFI_SUCCESS\n",
      "  message (info): left over\n",
  };
  // Each search starts where the last match ended, so finding all the lines proves their order and
  // not just their presence.
  std::size_t after = 0;
  for (const std::string& line : lines) {
    const std::size_t at = text.find(line, after);
    ASSERT_NE(at, std::string::npos) << line << " after offset " << after << " in\n" << text;
    after = at + line.size();
  }
  EXPECT_EQ(text.find("  result        EFI_SUCCESS\n", after), std::string::npos) << "the result is shown once";
}

// A machine without virtual time (QEMU) gives its events in order but untimed:
// the lines come in that order, none with a time, and the result still once.
TEST(TextReport, UntimedEventsInTheirOrderWithoutATime) {
  SimulationResult result;
  result.start.registered = true;
  result.start.status = 0;
  result.start.events = {{StageEvent::Kind::kResult, 0, std::nullopt}};
  ReportResult& report = result.reports.emplace_back();
  report.report = 1;
  // The top bit marks an error in a 32-bit EFI status, and error 2 is EFI_INVALID_PARAMETER.
  report.result = 0x80000002;
  report.records = {{1, {0xBF, 0x01}}, {1, {0xBF, 0x02, 0x03}}};
  report.diagnostics.assertions = {{"x.cpp", 7, "Size > 0"}};
  report.diagnostics.arrival = {Diagnostics::Kind::kAssertion};
  report.events = {{StageEvent::Kind::kRecord, 0, std::nullopt},
                   {StageEvent::Kind::kAssertion, 0, std::nullopt},
                   {StageEvent::Kind::kRecord, 1, std::nullopt},
                   {StageEvent::Kind::kResult, 0, std::nullopt}};
  const std::string text = WriteText(result);
  // Each needle begins with the newline before its line, so a time printed in front of the words
  // would break the match.
  const std::vector<std::string> lines{
      "\n  status        EFI_SUCCESS, worker registered\n",
      "\n  record 1: Log(kind 1, 2 bytes)\n",
      "\n  ASSERT x.cpp(7): Size > 0\n",
      "\n  record 2: Log(kind 1, 3 bytes)\n",
      "\n  result        EFI_INVALID_PARAMETER\n",
  };
  std::size_t after = 0;
  for (const std::string& line : lines) {
    const std::size_t at = text.find(line, after);
    ASSERT_NE(at, std::string::npos) << line << " after offset " << after << " in\n" << text;
    // One less than the match's end, because the newline that closes this line also opens the next
    // needle. Without the step back, two adjacent lines could not both be found.
    after = at + line.size() - 1;
  }
  EXPECT_EQ(text.find(" us "), std::string::npos) << "no time shown where none was kept:\n" << text;
  EXPECT_NE(text.find("\n  no virtual time on this machine: each stage's events in the order they came, untimed\n"),
            std::string::npos)
      << "and the text says so:\n" << text;
  // One event with a time is enough to drop the note, even though the others stay untimed. The
  // checks after this one still read the earlier text.
  report.events.front().picoseconds = 1000000;
  EXPECT_EQ(WriteText(result).find("no virtual time"), std::string::npos) << "a timed run says nothing of it";
  EXPECT_EQ(text.find("result        EFI_INVALID_PARAMETER\n", after), std::string::npos) << "the result is shown once";
  EXPECT_EQ(text.find("record 1: Log", text.find("record 2: Log")), std::string::npos) << "each record once";
}

// --profile's table comes before the summary line, which ends the text, and
// never with the summary alone or the records alone.
TEST(TextReport, TheProfileComesBeforeTheSummaryLine) {
  SimulationResult result;
  result.start.profile = {{"PeimEntryPoint", 30, "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.cpp:29"}};
  result.reports.resize(1);
  result.reports[0].report = 1;
  result.reports[0].value = 0x801000B1;
  // Percentages are of the stage's own total, here 75 + 25 = 100 instructions, while the
  // start-up's single function has all 30 of its stage. A function without a source place ends its
  // row at the name.
  result.reports[0].profile = {{"Worker", 75, std::nullopt}, {"AppendPayload", 25, std::nullopt}};
  TextOptions options;
  options.profile = true;
  const std::string text = WriteText(result, options);
  // The table and the summary line are compared as one tail of the text, which proves both that
  // they are adjacent and that nothing follows them.
  const std::string table = "\nprofile: the module's instructions by function\n"
                            "start-up: 30 module instructions\n"
                            "        30  100.0%  PeimEntryPoint  Universal/VorelEventWorker/Pei/VorelEventWorkerPei.cpp:29\n"
                            "report 1 (0x801000B1): 100 module instructions\n"
                            "        75   75.0%  Worker\n"
                            "        25   25.0%  AppendPayload\n"
                            "\n" + SummaryLine(result) + "\n";
  // The sizes are unsigned: a text shorter than the table would wrap the subtraction below and
  // make substr throw.
  ASSERT_GE(text.size(), table.size());
  EXPECT_EQ(text.substr(text.size() - table.size()), table) << text;
  // The profile option stays on in this loop, so the detail level alone suppresses the table.
  for (const TextDetail detail : {TextDetail::kSummary, TextDetail::kRecordsOnly}) {
    options.detail = detail;
    EXPECT_EQ(WriteText(result, options).find("profile:"), std::string::npos) << static_cast<int>(detail);
  }
}

// Headings are bold (1) and the fault is bold red (1;31), each reset right after its words. Plain
// text is searched for the escape character itself, so no other style can slip in by default.
TEST(TextReport, ColourOnlyWhenAskedFor) {
  SimulationResult result;
  result.fault.emplace();
  result.fault->kind = "dead-loop";
  result.fault->description = "dead loop";
  TextOptions colour;
  colour.style.colour = true;
  const std::string plain = WriteText(result);
  const std::string coloured = WriteText(result, colour);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[1mStart-up\x1b[0m\n"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[1;31mFAULT: dead-loop: dead loop\x1b[0m"), std::string::npos) << coloured;
}

// Unprintable bytes are escaped one by one; a cut is said in words, never with dots.
TEST(TextReport, PayloadPreviewTellsBytesFromTheCut) {
  const std::vector<std::uint8_t> bytes{'A', 0x00, 0x02, '"', '\\', '.', 0xFF};
  // Zero has a short escape and the other unprintable bytes take two hex digits. Quotes and
  // backslashes are escaped too, so a real dot or quote in the payload can't be mistaken for
  // anything else.
  EXPECT_EQ(QuotedPreview(bytes, 48), R"("A\0\x02\"\\.\xff")");
  // The limit counts payload bytes, not the characters printed: two bytes give the three
  // characters A, backslash and 0.
  EXPECT_EQ(QuotedPreview(bytes, 2), R"("A\0" (the first 2 of 7 bytes))");
}

}  // namespace
}  // namespace vorel::sim
