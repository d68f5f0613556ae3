/*
 * Tests the pure conversion and validation functions of the time library, with no clock access
 * involved. Raw register bytes are laid into the fields of an EFI_TIME, and RtcFieldsToEfiTime
 * decodes them in place with the century and register B passed separately; EfiTimeToRtcFields goes
 * the other way. Decoding only rejects bytes it cannot decode, while calendar and range checks are
 * left to ValidateEfiTime, so the tests cover the two stages apart and then the round trip. Day
 * and leap-year rules are compared with std::chrono as an independent reference.
 */
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Hardware/RealTimeClock.h"
#include "Library/SystemTimeLib.h"
#include "Tests/Support/NativeMachine.h"
#include "Tests/Unit/Library/SystemTimeLib/TestTimes.h"

namespace vorel::test {
namespace {

using Texts = std::vector<std::string>;

// Two bits of register B give four modes. A clear RTC_B_BINARY means BCD and a clear RTC_B_24_HOUR
// means the 12-hour format, which is why the BCD 12-hour mode is 0.
constexpr UINT8 kBcd24 = RTC_B_24_HOUR;
constexpr UINT8 kBcd12 = 0;
constexpr UINT8 kBinary24 = RTC_B_BINARY | RTC_B_24_HOUR;
constexpr UINT8 kBinary12 = RTC_B_BINARY;

// The valid starting point that tests alter field by field, so a refusal can be traced to the
// field that was changed.
EFI_TIME ValidTime() { return MakeTime(2024, 6, 15, 12, 30, 45); }

using SystemTimeConversionTest = MachineTest;

TEST_F(SystemTimeConversionTest, HoursConvertByDataModeAndHourFormat) {
  struct Case {
    const char* name;
    UINT8 registerB;
    UINT8 hoursRegister;
    UINT8 hour;
  };
  // In 12-hour format bit 7 marks pm. 0x92 is pm with BCD 12 and stays 12, 0x81 is pm with 1 and
  // becomes 13, and 0x12 without the bit becomes 0. In 24-hour format the bit is dropped, so 0x83
  // reads as 3.
  const Case cases[] = {
      {"BCD 12-hour 12 am is midnight", kBcd12, 0x12, 0},
      {"BCD 12-hour 12 pm is noon", kBcd12, 0x92, 12},
      {"BCD 12-hour 1 pm", kBcd12, 0x81, 13},
      {"BCD 12-hour 11 am", kBcd12, 0x11, 11},
      {"BCD 12-hour 11 pm", kBcd12, 0x91, 23},
      {"BCD 24-hour 23", kBcd24, 0x23, 23},
      {"BCD 24-hour drops bit 7", kBcd24, 0x83, 3},
      {"binary 12-hour 1 pm", kBinary12, 0x81, 13},
      {"binary 12-hour 11 pm", kBinary12, 0x8B, 23},
      {"binary 24-hour 23", kBinary24, 23, 23},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const bool binary = (row.registerB & RTC_B_BINARY) != 0;
    // The other fields must be encoded in the row's data mode as well: the year is 24 in binary
    // but 0x24 in BCD, and both have to decode to 2024.
    EFI_TIME time = binary ? RawTime(24, 6, 15, row.hoursRegister, 30, 45) : RawTime(0x24, 0x06, 0x15, row.hoursRegister, 0x30, 0x45);
    ASSERT_EQ(RtcFieldsToEfiTime(&time, 0x20, row.registerB), EFI_SUCCESS);
    EXPECT_EQ(time.Hour, row.hour);
    EXPECT_EQ(time.Year, 2024);
    EXPECT_EQ(time.Month, 6);
    EXPECT_EQ(time.Day, 15);
    EXPECT_EQ(time.Minute, 30);
    EXPECT_EQ(time.Second, 45);
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

// Register B's data mode does not apply to the century byte: 0x20 gives 20 * 100 + 24 = 2024
// although the other fields are binary.
TEST_F(SystemTimeConversionTest, TheCenturyIsBcdEvenInBinaryMode) {
  EFI_TIME time = RawTime(24, 2, 29, 0, 0, 0);
  ASSERT_EQ(RtcFieldsToEfiTime(&time, 0x20, kBinary24), EFI_SUCCESS);
  EXPECT_EQ(time.Year, 2024);

  time = RawTime(24, 2, 29, 0, 0, 0);
  ASSERT_EQ(RtcFieldsToEfiTime(&time, 0x14, kBinary24), EFI_SUCCESS);
  EXPECT_EQ(time.Year, 1424);  // binary 20 in the century register reads as century 14
}

TEST_F(SystemTimeConversionTest, OnlyNanosecondIsWrittenBesideTheTimeFields) {
  EFI_TIME time = RawTime(0x99, 0x12, 0x31, 0x23, 0x59, 0x58);
  ASSERT_EQ(RtcFieldsToEfiTime(&time, 0x19, kBcd24), EFI_SUCCESS);

  // The expected value is built over the same byte pattern as the raw time, so comparing the whole
  // structure also proves that time zone, daylight and pad bytes were left alone.
  EFI_TIME expected = TimeOverBytes(kRawTimePattern, 1999, 12, 31, 23, 59, 58);
  expected.Nanosecond = 0;
  EXPECT_EQ(std::memcmp(&time, &expected, sizeof time), 0);
}

TEST_F(SystemTimeConversionTest, UndecodableRegistersAreRejectedAndLeftPartlyConverted) {
  struct Case {
    const char* name;
    EFI_TIME raw;
    UINT8 century;
    UINT8 registerB;
  };
  // A BCD byte fails when either digit exceeds 9: 0x2A in its units, 0xA0 in its tens. Raw 255 is
  // refused in binary mode too; it is the value SafeBcdToDecimal uses to report a failure.
  const Case cases[] = {
      {"century 0x2A", RawTime(0x24, 0x06, 0x15, 0x12, 0x30, 0x45), 0x2A, kBcd24},
      {"century 0xA0", RawTime(0x24, 0x06, 0x15, 0x12, 0x30, 0x45), 0xA0, kBcd24},
      {"BCD month 0x1A", RawTime(0x24, 0x1A, 0x15, 0x12, 0x30, 0x45), 0x20, kBcd24},
      {"BCD seconds 0xF0", RawTime(0x24, 0x06, 0x15, 0x12, 0x30, 0xF0), 0x20, kBcd24},
      {"BCD day 0x3B", RawTime(0x24, 0x06, 0x3B, 0x12, 0x30, 0x45), 0x20, kBcd24},
      {"BCD hour 0x1C", RawTime(0x24, 0x06, 0x15, 0x1C, 0x30, 0x45), 0x20, kBcd24},
      {"BCD year 0xFF", RawTime(0xFF, 0x06, 0x15, 0x12, 0x30, 0x45), 0x20, kBcd24},
      {"binary raw 255 minutes", RawTime(24, 6, 15, 12, 255, 45), 0x20, kBinary24},
      {"binary raw 255 year", RawTime(255, 6, 15, 12, 30, 45), 0x20, kBinary24},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EFI_TIME time = row.raw;
    EXPECT_EQ(RtcFieldsToEfiTime(&time, row.century, row.registerB), EFI_INVALID_PARAMETER);
    // Year still holds one register byte at most, because the century is combined only after every
    // field has decoded.
    EXPECT_LT(time.Year, 0x100);                 // not yet combined with the century
    EXPECT_EQ(time.Nanosecond, 0xA5A5A5A5u);     // as the caller left it
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

// 0x13 is a proper digit pair and decodes to 13; decoding knows nothing of month ranges.
TEST_F(SystemTimeConversionTest, Month0x13DecodesAndIsLeftToValidation) {
  EFI_TIME time = RawTime(0x24, 0x13, 0x01, 0x00, 0x00, 0x00);
  ASSERT_EQ(RtcFieldsToEfiTime(&time, 0x20, kBcd24), EFI_SUCCESS);
  EXPECT_EQ(time.Month, 13);
  // The conversion leaves these two fields as it found them. They are set to valid values so that
  // the month is the only reason left for a refusal.
  time.TimeZone = 0;
  time.Daylight = 0;
  EXPECT_EQ(ValidateEfiTime(&time), EFI_INVALID_PARAMETER);
}

// Runs through all 256 bytes: 0x59 gives 59, 0x5A gives 0xFF. The failure value cannot be mistaken
// for a result, since the largest decoded value is 99.
TEST_F(SystemTimeConversionTest, SafeBcdToDecimalAcceptsExactlyTheDecimalDigitPairs) {
  for (unsigned value = 0; value < 0x100; value++) {
    const unsigned tens = value >> 4;
    const unsigned units = value & 0x0F;
    const UINT8 expected = (tens < 10 && units < 10) ? static_cast<UINT8>(tens * 10 + units) : 0xFF;
    ASSERT_EQ(SafeBcdToDecimal(static_cast<UINT8>(value)), expected) << "value 0x" << std::hex << value;
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(SystemTimeConversionTest, HoursBecomeRegisterValuesByDataModeAndHourFormat) {
  struct Case {
    const char* name;
    UINT8 registerB;
    UINT8 hour;
    UINT8 hoursRegister;
  };
  // The reverse mapping: hour 0 is written as 12 without the pm bit and noon as 12 with it. Hour
  // 23 is pm with 11, which is 0x91 in BCD (0x11 | 0x80) and 0x8B in binary (0x0B | 0x80).
  const Case cases[] = {
      {"BCD 12-hour midnight", kBcd12, 0, 0x12},   {"BCD 12-hour noon", kBcd12, 12, 0x92},
      {"BCD 12-hour 13", kBcd12, 13, 0x81},        {"BCD 12-hour 23", kBcd12, 23, 0x91},
      {"BCD 12-hour 11", kBcd12, 11, 0x11},        {"binary 12-hour 13", kBinary12, 13, 0x81},
      {"binary 12-hour 23", kBinary12, 23, 0x8B},  {"binary 12-hour midnight", kBinary12, 0, 12},
      {"BCD 24-hour 23", kBcd24, 23, 0x23},        {"binary 24-hour 23", kBinary24, 23, 23},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EFI_TIME time = ValidTime();
    time.Hour = row.hour;
    UINT8 century = 0;
    EfiTimeToRtcFields(&time, row.registerB, &century);
    EXPECT_EQ(time.Hour, row.hoursRegister);
    // The century comes out through its own parameter and is BCD in all four modes.
    EXPECT_EQ(century, 0x20);
  }
}

TEST_F(SystemTimeConversionTest, AValidatedTimeBecomesTheRegisterBytesOfEachMode) {
  struct Case {
    const char* name;
    UINT8 registerB;
    std::array<UINT8, 7> registers;  // seconds, minutes, hours, day, month, year, century
  };
  const Case cases[] = {
      {"BCD 24-hour", kBcd24, {0x59, 0x59, 0x23, 0x31, 0x12, 0x99, 0x19}},
      {"BCD 12-hour", kBcd12, {0x59, 0x59, 0x91, 0x31, 0x12, 0x99, 0x19}},
      {"binary 24-hour", kBinary24, {59, 59, 23, 31, 12, 99, 0x19}},
      {"binary 12-hour", kBinary12, {59, 59, 0x8B, 31, 12, 99, 0x19}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EFI_TIME time = ValidTime();
    time.Year = 1999;
    time.Month = 12;
    time.Day = 31;
    time.Hour = 23;
    time.Minute = 59;
    time.Second = 59;
    UINT8 century = 0;
    EfiTimeToRtcFields(&time, row.registerB, &century);
    // After the conversion Year carries only the two-digit register value, 0x99 or 99, while the
    // 19 has moved to the century byte. It is narrowed to fit the array of bytes.
    const std::array<UINT8, 7> registers{time.Second, time.Minute, time.Hour, time.Day, time.Month,
                                         static_cast<UINT8>(time.Year), century};
    EXPECT_EQ(registers, row.registers);
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(SystemTimeConversionTest, EveryHourSurvivesTheTripThroughTheRegistersInEveryMode) {
  // The same register B must be used in both directions. In 12-hour modes hours 0 and 12 both map
  // to 12 and only the pm bit tells them apart, so each hour is tried.
  for (const UINT8 registerB : {kBcd24, kBcd12, kBinary24, kBinary12}) {
    for (UINT8 hour = 0; hour < 24; hour++) {
      SCOPED_TRACE("register B 0x" + std::to_string(registerB) + " hour " + std::to_string(hour));
      EFI_TIME time = ValidTime();
      time.Hour = hour;
      UINT8 century = 0;
      EfiTimeToRtcFields(&time, registerB, &century);
      ASSERT_EQ(RtcFieldsToEfiTime(&time, century, registerB), EFI_SUCCESS);
      EXPECT_EQ(time.Hour, hour);
      EXPECT_EQ(time.Year, 2024);
    }
  }
}

TEST_F(SystemTimeConversionTest, ValidationBoundaries) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(EFI_TIME&);
    EFI_STATUS status;
  };
  // Limits are tested on both sides where the neighbour matters: years 1900 to 9999 and time zones
  // -1440 to 1440 are accepted. EFI_UNSPECIFIED_TIMEZONE lies outside that range and is allowed as
  // a special value. Daylight may combine its two defined bits, so 3 passes and 4 does not.
  const Case cases[] = {
      {"year 1900", [](EFI_TIME& t) { t.Year = 1900; }, EFI_SUCCESS},
      {"year 9999", [](EFI_TIME& t) { t.Year = 9999; }, EFI_SUCCESS},
      {"year 1899", [](EFI_TIME& t) { t.Year = 1899; }, EFI_INVALID_PARAMETER},
      {"year 10000", [](EFI_TIME& t) { t.Year = 10000; }, EFI_INVALID_PARAMETER},
      {"month 0", [](EFI_TIME& t) { t.Month = 0; }, EFI_INVALID_PARAMETER},
      {"month 13", [](EFI_TIME& t) { t.Month = 13; }, EFI_INVALID_PARAMETER},
      {"hour 23", [](EFI_TIME& t) { t.Hour = 23; }, EFI_SUCCESS},
      {"hour 24", [](EFI_TIME& t) { t.Hour = 24; }, EFI_INVALID_PARAMETER},
      {"minute 60", [](EFI_TIME& t) { t.Minute = 60; }, EFI_INVALID_PARAMETER},
      {"second 59", [](EFI_TIME& t) { t.Second = 59; }, EFI_SUCCESS},
      {"second 60", [](EFI_TIME& t) { t.Second = 60; }, EFI_INVALID_PARAMETER},
      {"nanosecond 999,999,999", [](EFI_TIME& t) { t.Nanosecond = 999999999; }, EFI_SUCCESS},
      {"nanosecond 1,000,000,000", [](EFI_TIME& t) { t.Nanosecond = 1000000000; }, EFI_INVALID_PARAMETER},
      {"time zone -1440", [](EFI_TIME& t) { t.TimeZone = -1440; }, EFI_SUCCESS},
      {"time zone 1440", [](EFI_TIME& t) { t.TimeZone = 1440; }, EFI_SUCCESS},
      {"time zone unspecified", [](EFI_TIME& t) { t.TimeZone = EFI_UNSPECIFIED_TIMEZONE; }, EFI_SUCCESS},
      {"time zone -1441", [](EFI_TIME& t) { t.TimeZone = -1441; }, EFI_INVALID_PARAMETER},
      {"time zone 1441", [](EFI_TIME& t) { t.TimeZone = 1441; }, EFI_INVALID_PARAMETER},
      {"daylight 3", [](EFI_TIME& t) { t.Daylight = 3; }, EFI_SUCCESS},
      {"daylight 4", [](EFI_TIME& t) { t.Daylight = 4; }, EFI_INVALID_PARAMETER},
      {"daylight 0x80", [](EFI_TIME& t) { t.Daylight = 0x80; }, EFI_INVALID_PARAMETER},
      {"pads are not examined", [](EFI_TIME& t) { t.Pad1 = 0xFF; t.Pad2 = 0xFF; }, EFI_SUCCESS},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // A fresh copy per row, so one row's change cannot cause the next row's result.
    EFI_TIME time = ValidTime();
    row.change(time);
    EXPECT_EQ(ValidateEfiTime(&time), row.status);
  }
  // ValidateEfiTime tests the month itself before asking for the day.
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(SystemTimeConversionTest, DaysAgreeWithAnIndependentCalendar) {
  // The years include both century cases: 1900 and 2100 are divisible by 100 only and have no 29
  // February, while 2000 and 2400 are divisible by 400 and have one.
  for (const UINT16 year : {1900, 1999, 2000, 2001, 2023, 2024, 2100, 2400, 9996, 9999}) {
    for (UINT8 month = 1; month <= 12; month++) {
      // Starts at 0 and ends at 32 to take in the values just outside even the longest month.
      for (UINT8 day = 0; day <= 32; day++) {
        EFI_TIME time = ValidTime();
        time.Year = year;
        time.Month = month;
        time.Day = day;
        const bool expected = std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                                          std::chrono::day{day}}
                                  .ok();
        // BOOLEAN is an integer type, so it is compared with FALSE to get a bool that can be set
        // against the calendar's answer. The month is always 1 to 12 here, which keeps
        // IsDayInMonth clear of its month assertions.
        ASSERT_EQ(IsDayInMonth(&time) != FALSE, expected) << year << "-" << int{month} << "-" << int{day};
        ASSERT_EQ(ValidateEfiTime(&time) == EFI_SUCCESS, expected) << year << "-" << int{month} << "-" << int{day};
      }
    }
  }
}

TEST_F(SystemTimeConversionTest, LeapYearsAgreeWithAnIndependentCalendar) {
  // Covers the whole range of years that validation accepts, 8100 in all.
  for (int year = 1900; year <= 9999; year++) {
    EFI_TIME time = ValidTime();
    time.Year = static_cast<UINT16>(year);
    ASSERT_EQ(YearIsLeap(&time) != FALSE, std::chrono::year{year}.is_leap()) << year;
  }
}

TEST_F(SystemTimeConversionTest, AMonthOutsideTheYearAssertsAndHasNoDays) {
  struct Case {
    const char* name;
    UINT8 month;
    const char* assertion;
  };
  for (const Case& row : {Case{"month 0", 0, "Time->Month >=1"}, Case{"month 13", 13, "Time->Month <=12"},
                          Case{"month 255", 255, "Time->Month <=12"}}) {
    SCOPED_TRACE(row.name);
    // The records pile up across rows, and the check below expects exactly one assertion from this
    // row.
    RecordedDiagnostics::Clear();
    EFI_TIME time = ValidTime();
    time.Month = row.month;
    // Day 1 exists in every real month, so the negative answer can come only from the month.
    time.Day = 1;
    EXPECT_FALSE(IsDayInMonth(&time));
    EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), Texts{row.assertion});
  }
}

}  // namespace
}  // namespace vorel::test
