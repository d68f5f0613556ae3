// Fuzz target of the real-time clock: any contents of the time registers, of
// registers A and B (the data mode, the hour format, SET, the divider) and of the
// century, the valid bit steady or failing after some reads, and an update flag
// stuck, stuck for a number of reads or due within the first update window;
// then the start-up (which normalises the clock) and GetTime. Each call ends
// within its bound, keeps bit 7 of the index port and every other selector, and a
// GetTime that succeeds gives a time within the calendar's ranges.
#include <cstddef>
#include <cstdint>

#include "Hardware/RealTimeClock.h"
#include "Library/SystemTimeLib.h"
#include "Tests/Fuzz/Native/Support/FuzzInput.h"
#include "Tests/Fuzz/Native/Support/FuzzPlatform.h"

namespace {

using vorel::fuzz::FuzzInput;
using vorel::fuzz::Require;

constexpr std::uint8_t kTimeAndControlRegisters = RTC_REGISTER_B + 1;
constexpr std::uint16_t kFirstYear = 1900;
constexpr std::uint16_t kLastYear = 9999;
constexpr std::uint8_t kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::size_t kGetTimeCalls = 2;

enum class UpdateFlag : std::uint8_t { kFalls, kStuck, kStuckForReads, kDueSoon, kCount };

void CheckTime(const EFI_TIME& time) {
  Require(time.Year >= kFirstYear && time.Year <= kLastYear, "the year is within 1900..9999");
  Require(time.Month >= 1 && time.Month <= 12, "the month is within 1..12");
  Require(time.Day >= 1 && time.Day <= kDaysInMonth[time.Month - 1], "the day is within its month");
  Require(time.Hour < 24 && time.Minute < 60 && time.Second < 60, "the time of day is within 23:59:59");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  vorel::machine::BoardConfiguration configuration;
  const std::uint8_t choice = input.Take<std::uint8_t>();
  configuration.realTimeClock.binaryMode = (choice & 1) != 0;
  configuration.realTimeClock.twelveHour = (choice & 2) != 0;
  configuration.realTimeClock.timeValid = (choice & 4) != 0;
  vorel::fuzz::FuzzPlatform platform(configuration);
  vorel::machine::RealTimeClock& clock = platform.board.realTimeClock;

  // Registers 0 to B as the input gives them, those it leaves out as configured.
  const std::uint16_t present = input.Take<std::uint16_t>();
  for (std::uint8_t number = 0; number < kTimeAndControlRegisters; number++) {
    const std::uint8_t value = input.Take<std::uint8_t>();
    if ((present & (1u << number)) != 0) {
      clock.SetRegister(number, value);
    }
  }
  if ((present & (1u << kTimeAndControlRegisters)) != 0) {
    clock.SetRegister(RTC_CENTURY, input.Take<std::uint8_t>());
  }
  if ((choice & 8) != 0) {
    clock.InvalidateTimeAfterReads(input.Take<std::uint8_t>());
  }
  const auto flag = static_cast<UpdateFlag>((choice >> 4) % static_cast<std::uint8_t>(UpdateFlag::kCount));
  const std::uint16_t reads = input.Take<std::uint16_t>();
  switch (flag) {
    case UpdateFlag::kStuck:
      clock.SetUpdateInProgressStuck(true);
      break;
    case UpdateFlag::kStuckForReads:
      clock.StickUpdateInProgressForReads(reads);
      break;
    case UpdateFlag::kDueSoon:
      clock.ScheduleNextUpdate(reads * vorel::machine::kPicosecondsPerMicrosecond % vorel::machine::RealTimeClock::kUpdatePending);
      break;
    case UpdateFlag::kFalls:
    case UpdateFlag::kCount:
      break;
  }
  platform.SetSelectors(vorel::fuzz::TakeSelectors(input));

  platform.StartModule();
  for (std::size_t call = 0; call < kGetTimeCalls; call++) {
    EFI_TIME time{};
    const EFI_STATUS status = platform.Call("GetTime", vorel::fuzz::kCallBound, [&] {
      return static_cast<std::uint32_t>(GetTime(&time, nullptr));
    });
    if (status == EFI_SUCCESS) {
      CheckTime(time);
    }
  }
  return 0;
}
