// The readable report's clock lines: the time the registers hold, read in the
// data mode and hour format register B gives, one row per form.
#include <gtest/gtest.h>

#include "Tools/vorel-sim/TextReport.h"

namespace vorel::sim {
namespace {

struct ClockCase {
  const char* name;
  std::uint8_t hours;
  std::uint8_t registerB;
  std::uint8_t month;
  const char* expected;  // the "clock" line of the run's end
};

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

TEST_P(ClockLine, ReadsTheRegistersAsRegisterBSays) {
  const ClockCase& clockCase = GetParam();
  SimulationResult result;
  result.clockAtEnd.timeAndControl = {0x30, 0, 0x15, 0, clockCase.hours, 0, 0, 0x09, clockCase.month, 0x24,
                                      0x26, clockCase.registerB, 0, 0x80};
  result.clockAtEnd.century = 0x20;
  const std::string text = WriteText(result);
  EXPECT_NE(text.find(std::string("  clock         ") + clockCase.expected + "\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Forms, ClockLine, ::testing::ValuesIn(kClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextReport, ClockRegistersShownRaw) {
  SimulationResult result;
  result.clockAtEnd.timeAndControl = {0x30, 0, 0x15, 0, 0x81, 0, 0, 0x09, 0x03, 0x24, 0x26, 0x00, 0x00, 0x00};
  result.clockAtEnd.century = 0x20;
  EXPECT_NE(WriteText(result).find("00=30 02=15 04=81 07=09 08=03 09=24 32=20  A=26 B=00 C=00 D=00\n"),
            std::string::npos);
  EXPECT_NE(WriteText(result).find("(BCD, 12-hour, not valid)"), std::string::npos);
}

}  // namespace
}  // namespace vorel::sim
