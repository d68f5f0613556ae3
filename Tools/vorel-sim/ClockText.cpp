/*
 * Words a clock's raw registers as a time and as a description of their format. ClockTimeText
 * decodes the fields through ClockField, gives up on the whole time if one of them fails, and then
 * brings the hour to 24-hour form. Decoding checks digits, not calendar ranges, so a BCD month of
 * 0x19 is shown as 19.
 */
#include "Tools/vorel-sim/ClockText.h"

#include <fmt/format.h>

#include <optional>

#include "Hardware/RealTimeClock.h"

namespace vorel::sim {

namespace {

constexpr unsigned kDecimalBase = 10;
constexpr unsigned kBcdTensShift = 4;
constexpr std::uint8_t kBcdUnitsMask = 0x0F;
constexpr unsigned kHoursPerHalfDay = 12;

// A time register in the data mode register B selects; empty when it does not decode.
std::optional<unsigned> ClockField(std::uint8_t raw, bool binary) {
  if (binary) {
    return raw;
  }
  const unsigned tens = raw >> kBcdTensShift;
  const unsigned units = raw & kBcdUnitsMask;
  // 0x59 splits into 5 and 9 and gives 59; 0x5A has 10 as its units and is refused.
  if (tens >= kDecimalBase || units >= kDecimalBase) {
    return std::nullopt;
  }
  return tens * kDecimalBase + units;
}

}  // namespace

// What register B says about the time registers.
std::string ClockFormText(const ClockRegisters& clock) {
  const std::uint8_t registerB = clock.timeAndControl[RTC_REGISTER_B];
  const std::uint8_t registerD = clock.timeAndControl[RTC_REGISTER_D];
  return fmt::format("{}, {}, {}{}", (registerB & RTC_B_BINARY) != 0 ? "binary" : "BCD",
                     (registerB & RTC_B_24_HOUR) != 0 ? "24-hour" : "12-hour",
                     (registerD & RTC_D_VALID_RAM_AND_TIME) != 0 ? "valid" : "not valid",
                     (registerB & RTC_B_SET) != 0 ? ", updates halted" : "");
}

// The time the registers hold, read as register B says, in 24-hour form.
std::string ClockTimeText(const ClockRegisters& clock) {
  const auto& r = clock.timeAndControl;
  const bool binary = (r[RTC_REGISTER_B] & RTC_B_BINARY) != 0;
  const bool twentyFourHour = (r[RTC_REGISTER_B] & RTC_B_24_HOUR) != 0;
  // The century is read as BCD even when register B selects binary: 0x20 gives 20.
  const auto century = ClockField(clock.century, false);
  const auto year = ClockField(r[RTC_YEAR], binary);
  const auto month = ClockField(r[RTC_MONTH], binary);
  const auto day = ClockField(r[RTC_DAY_OF_MONTH], binary);
  // In 12-hour mode the PM flag shares this register, so it is masked off first; left in, it would
  // count as part of the hour.
  auto hour = ClockField(r[RTC_HOURS] & (twentyFourHour ? 0xFF : RTC_HOURS_VALUE_MASK), binary);
  const auto minute = ClockField(r[RTC_MINUTES], binary);
  const auto second = ClockField(r[RTC_SECONDS], binary);
  if (!century || !year || !month || !day || !hour || !minute || !second) {
    return "(a register does not decode)";
  }
  if (!twentyFourHour) {
    const bool pm = (r[RTC_HOURS] & RTC_HOURS_PM) != 0;
    // The remainder turns 12 into 0 before the half day is added: 12 AM becomes 0, 12 PM stays 12
    // and 1 PM becomes 13.
    hour = *hour % kHoursPerHalfDay + (pm ? kHoursPerHalfDay : 0);
  }
  return fmt::format("{:02}{:02}-{:02}-{:02} {:02}:{:02}:{:02}", *century, *year, *month, *day, *hour, *minute,
                     *second);
}

}  // namespace vorel::sim
