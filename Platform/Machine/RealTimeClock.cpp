/*
 * Keeps the time in the register bytes themselves, in the encoding register B selects, and steps
 * it against a virtual clock. Nothing ticks on its own: CatchUp runs the updates that have fallen
 * due, and it must come before a register is read or changed so that past seconds are counted
 * under the old contents. Each update decodes the registers, adds a second and encodes them again.
 * Software selects a register through the index port and then uses the data port; data reads go
 * through ReadRegister, which adds side effects that a plain Register call leaves out.
 */
#include "Platform/Machine/RealTimeClock.h"

#include <chrono>

namespace vorel::machine {

namespace {

constexpr std::uint8_t kBcdUnitsMask = 0x0F;
constexpr unsigned kBcdTensShift = 4;
constexpr int kDecimalBase = 10;
constexpr int kYearsPerCentury = 100;
constexpr int kHoursPerHalfDay = 12;
// The flags of register C that register B's enable bits 4..6 gate into the request.
constexpr std::uint8_t kInterruptSources = RTC_C_PERIODIC_FLAG | RTC_C_ALARM_FLAG | RTC_C_UPDATE_ENDED_FLAG;
static_assert(kInterruptSources == (RTC_B_PERIODIC_INTERRUPT | RTC_B_ALARM_INTERRUPT | RTC_B_UPDATE_INTERRUPT),
              "each flag of register C sits under its enable bit of register B");

std::optional<int> DecodeBcd(std::uint8_t raw) {
  const int tens = raw >> kBcdTensShift;
  const int units = raw & kBcdUnitsMask;
  // Each digit must be 0..9: 0x59 decodes to 59, while 0x5A gives no value.
  if (tens >= kDecimalBase || units >= kDecimalBase) {
    return std::nullopt;
  }
  return tens * kDecimalBase + units;
}

std::uint8_t EncodeBcd(int value) {
  return static_cast<std::uint8_t>(((value / kDecimalBase) << kBcdTensShift) | (value % kDecimalBase));
}

// A field in the data mode of register B, if it decodes and lies in first..last.
std::optional<int> DecodeField(std::uint8_t raw, bool binary, int first, int last) {
  // In binary mode every byte passes this step, so the range check below is what turns away a
  // seconds value of 0x3C (60).
  const std::optional<int> value = binary ? std::optional<int>(raw) : DecodeBcd(raw);
  if (!value || *value < first || *value > last) {
    return std::nullopt;
  }
  return value;
}

std::uint8_t EncodeField(int value, bool binary) {
  return binary ? static_cast<std::uint8_t>(value) : EncodeBcd(value);
}

std::optional<int> DecodeHour(std::uint8_t raw, bool binary, bool twentyFourHour) {
  if (twentyFourHour) {
    return DecodeField(raw, binary, 0, 23);
  }
  const std::optional<int> hour = DecodeField(raw & RTC_HOURS_VALUE_MASK, binary, 1, kHoursPerHalfDay);
  if (!hour) {
    return std::nullopt;
  }
  const bool pm = (raw & RTC_HOURS_PM) != 0;
  // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM gives 12 and
  // 11 PM gives 23.
  return *hour % kHoursPerHalfDay + (pm ? kHoursPerHalfDay : 0);
}

std::uint8_t EncodeHour(int hour, bool binary, bool twentyFourHour) {
  if (twentyFourHour) {
    return EncodeField(hour, binary);
  }
  // The 12-hour dial has no zero: hour 0 becomes 12 AM, 12 becomes 12 PM and 13 becomes 1 PM.
  const int halfDayHour = hour % kHoursPerHalfDay == 0 ? kHoursPerHalfDay : hour % kHoursPerHalfDay;
  const std::uint8_t pm = hour >= kHoursPerHalfDay ? RTC_HOURS_PM : 0;
  return static_cast<std::uint8_t>(EncodeField(halfDayHour, binary) | pm);
}

// The result is not validated here; DecodeTime checks it with ok().
std::chrono::year_month_day DateOf(const CalendarTime& time) {
  return std::chrono::year_month_day{std::chrono::year{time.year}, std::chrono::month{static_cast<unsigned>(time.month)},
                                     std::chrono::day{static_cast<unsigned>(time.day)}};
}

// Going through a count of seconds lets the calendar library do every carry: 1999-12-31 23:59:59
// becomes 2000-01-01 00:00:00. The date passed in must be a real one.
CalendarTime OneSecondLater(const CalendarTime& time) {
  using namespace std::chrono;
  const sys_seconds now = sys_days{DateOf(time)} + hours{time.hour} + minutes{time.minute} + seconds{time.second};
  const sys_seconds later = now + seconds{1};
  const sys_days day = floor<days>(later);
  const year_month_day date{day};
  const hh_mm_ss<seconds> clock{later - day};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count())};
}

}  // namespace

RealTimeClock::RealTimeClock(PortBus& bus, const VirtualClock& clock, const RealTimeClockConfiguration& configuration,
                             std::uint16_t indexPort, std::uint16_t dataPort)
    : clock_(&clock), indexPort_(indexPort), nextUpdate_(clock.Now() + kFirstUpdate), timeValid_(configuration.timeValid) {
  registers_[RTC_REGISTER_A] = RTC_A_DIVIDER_32768_HZ | RTC_A_RATE_1024_HZ;
  // Register B has to be set before EncodeTime, which takes the data mode and hour format from it.
  registers_[RTC_REGISTER_B] = static_cast<std::uint8_t>((configuration.binaryMode ? RTC_B_BINARY : 0) |
                                                         (configuration.twelveHour ? 0 : RTC_B_24_HOUR));
  EncodeTime(configuration.time);
  // The two ports are claimed separately, so they need not be neighbours. The bus keeps this
  // object's address, so the clock must not move while the bus can reach it.
  bus.Claim(dataPort, dataPort, *this);
  bus.Claim(indexPort, indexPort, *this);
}

bool RealTimeClock::DividerRunning() const {
  return (registers_[RTC_REGISTER_A] & RTC_A_DIVIDER_MASK) == RTC_A_DIVIDER_32768_HZ;
}

bool RealTimeClock::Running() const {
  return DividerRunning() && (registers_[RTC_REGISTER_B] & RTC_B_SET) == 0;
}

// The flag rises kUpdatePending before the next update and falls kUpdateCycle after the last one.
// The stuck settings come first and hold it up even when the clock is halted.
bool RealTimeClock::UpdateFlagUp() const {
  if (updateStuck_ || updateStuckReads_ > 0) {
    return true;
  }
  const Picoseconds now = clock_->Now();
  const bool pending = now + kUpdatePending >= nextUpdate_;
  const bool updating = lastUpdate_ && now < *lastUpdate_ + kUpdateCycle;
  return Running() && (pending || updating);
}

void RealTimeClock::CatchUp() {
  const Picoseconds now = clock_->Now();
  while (nextUpdate_ <= now) {
    // For a halted clock with an update due at 3.2 s and the time now 5.7 s, the quotient is 2, so
    // three seconds are added and the next update falls at 6.2 s. That keeps the phase within the
    // second and lands strictly after now.
    if (!Running()) {
      // A halted clock lets the missed seconds pass without counting them.
      nextUpdate_ += ((now - nextUpdate_) / kPicosecondsPerSecond + 1) * kPicosecondsPerSecond;
      break;
    }
    Update();
    // The scheduled moment is stored, not the current time, so a late catch-up neither stretches
    // the updating window nor makes the seconds drift.
    lastUpdate_ = nextUpdate_;
    nextUpdate_ += kPicosecondsPerSecond;
  }
}

void RealTimeClock::Update() {
  // Registers that do not decode to a real time are left as they are, but the flags and alarm
  // below are still handled.
  if (const std::optional<CalendarTime> time = DecodeTime()) {
    EncodeTime(OneSecondLater(*time));
  }
  std::uint8_t& flags = registers_[RTC_REGISTER_C];
  flags |= RTC_C_UPDATE_ENDED_FLAG;
  // Raw bytes are compared, so an alarm matches only if it was written in the same data mode and
  // hour format as the time.
  const auto alarmMatches = [this](std::uint8_t alarm, std::uint8_t field) {
    const std::uint8_t wanted = registers_[alarm];
    return (wanted & RTC_ALARM_DONT_CARE) == RTC_ALARM_DONT_CARE || wanted == registers_[field];
  };
  if (alarmMatches(RTC_SECONDS_ALARM, RTC_SECONDS) && alarmMatches(RTC_MINUTES_ALARM, RTC_MINUTES) &&
      alarmMatches(RTC_HOURS_ALARM, RTC_HOURS)) {
    flags |= RTC_C_ALARM_FLAG;
  }
}

void RealTimeClock::SetCalendar(const CalendarTime& time) {
  // Seconds already due are spent on the old time; otherwise the next catch-up would add them to
  // the new one. The update phase is kept, so the first tick may come in less than a second.
  CatchUp();
  EncodeTime(time);
}

std::optional<CalendarTime> RealTimeClock::Calendar() {
  CatchUp();
  return DecodeTime();
}

void RealTimeClock::EncodeTime(const CalendarTime& time) {
  const std::uint8_t b = registers_[RTC_REGISTER_B];
  const bool binary = (b & RTC_B_BINARY) != 0;
  const bool twentyFourHour = (b & RTC_B_24_HOUR) != 0;
  // The day of the week follows the date: 1 is Sunday.
  const unsigned weekday = std::chrono::weekday{std::chrono::sys_days{DateOf(time)}}.c_encoding() + 1;
  registers_[RTC_SECONDS] = EncodeField(time.second, binary);
  registers_[RTC_MINUTES] = EncodeField(time.minute, binary);
  registers_[RTC_HOURS] = EncodeHour(time.hour, binary, twentyFourHour);
  registers_[RTC_DAY_OF_WEEK] = EncodeField(static_cast<int>(weekday), binary);
  registers_[RTC_DAY_OF_MONTH] = EncodeField(time.day, binary);
  registers_[RTC_MONTH] = EncodeField(time.month, binary);
  registers_[RTC_YEAR] = EncodeField(time.year % kYearsPerCentury, binary);
  // The century is BCD even in binary mode: 2024 is stored as year 24 and century 0x20.
  registers_[RTC_CENTURY] = EncodeBcd(time.year / kYearsPerCentury % kYearsPerCentury);
}

std::optional<CalendarTime> RealTimeClock::DecodeTime() const {
  const std::uint8_t b = registers_[RTC_REGISTER_B];
  const bool binary = (b & RTC_B_BINARY) != 0;
  const std::optional<int> second = DecodeField(registers_[RTC_SECONDS], binary, 0, 59);
  const std::optional<int> minute = DecodeField(registers_[RTC_MINUTES], binary, 0, 59);
  const std::optional<int> hour = DecodeHour(registers_[RTC_HOURS], binary, (b & RTC_B_24_HOUR) != 0);
  const std::optional<int> day = DecodeField(registers_[RTC_DAY_OF_MONTH], binary, 1, 31);
  const std::optional<int> month = DecodeField(registers_[RTC_MONTH], binary, 1, 12);
  const std::optional<int> year = DecodeField(registers_[RTC_YEAR], binary, 0, 99);
  const std::optional<int> century = DecodeBcd(registers_[RTC_CENTURY]);
  if (!second || !minute || !hour || !day || !month || !year || !century) {
    return std::nullopt;
  }
  const CalendarTime time{*century * kYearsPerCentury + *year, *month, *day, *hour, *minute, *second};
  // The field ranges allow day 31 in every month; this check rejects 31 April, or 29 February
  // outside a leap year.
  if (!DateOf(time).ok()) {
    return std::nullopt;
  }
  return time;
}

// Reads a register without the effects of a port read: the flags of register C stay up and the
// read counters do not move.
std::uint8_t RealTimeClock::Register(std::uint8_t number) {
  CatchUp();
  number &= RTC_INDEX_REGISTER_MASK;
  switch (number) {
    case RTC_REGISTER_A:
      // The update flag is worked out on each read and is not kept in the stored byte;
      // WriteRegister strips it from what software writes.
      return static_cast<std::uint8_t>(registers_[RTC_REGISTER_A] | (UpdateFlagUp() ? RTC_A_UPDATE_IN_PROGRESS : 0));
    case RTC_REGISTER_C: {
      // The request flag is set while a flag stands whose interrupt register B enables.
      const std::uint8_t flags = registers_[RTC_REGISTER_C];
      const bool request = (flags & registers_[RTC_REGISTER_B] & kInterruptSources) != 0;
      return static_cast<std::uint8_t>(flags | (request ? RTC_C_INTERRUPT_REQUEST : 0));
    }
    case RTC_REGISTER_D:
      return timeValid_ ? RTC_D_VALID_RAM_AND_TIME : 0;
    default:
      return registers_[number];
  }
}

void RealTimeClock::SetRegister(std::uint8_t number, std::uint8_t value) {
  CatchUp();
  WriteRegister(number & RTC_INDEX_REGISTER_MASK, value);
}

void RealTimeClock::ScheduleNextUpdate(Picoseconds delay) {
  // Updates already due run first, since moving the schedule would otherwise lose them.
  CatchUp();
  nextUpdate_ = clock_->Now() + delay;
}

std::uint8_t RealTimeClock::ReadRegister(std::uint8_t number) {
  if (number == RTC_REGISTER_D && validReadsLeft_) {
    // A count of 2 lets two more reads pass unchanged, and the third clears the valid flag and
    // ends the countdown.
    if (*validReadsLeft_ == 0) {
      timeValid_ = false;
      validReadsLeft_.reset();
    } else {
      --*validReadsLeft_;
    }
  }
  const std::uint8_t value = Register(number);
  // The count drops after the value is taken, so a count of 1 still shows the flag on this read. A
  // permanently stuck flag leaves the count alone.
  if (number == RTC_REGISTER_A && !updateStuck_ && updateStuckReads_ > 0) {
    updateStuckReads_--;
  }
  // Reading register C acknowledges its flags, so they are cleared once their value has been
  // taken.
  if (number == RTC_REGISTER_C) {
    registers_[RTC_REGISTER_C] = 0;
  }
  return value;
}

// Callers must have caught up and masked the number first, as it indexes the registers directly.
void RealTimeClock::WriteRegister(std::uint8_t number, std::uint8_t value) {
  switch (number) {
    case RTC_REGISTER_A: {
      // The divider chain keeps its phase under SET; only leaving its reset restarts it.
      const bool wasRunning = DividerRunning();
      registers_[RTC_REGISTER_A] = value & static_cast<std::uint8_t>(~RTC_A_UPDATE_IN_PROGRESS);
      if (!wasRunning && DividerRunning()) {
        nextUpdate_ = clock_->Now() + kFirstUpdate;
      }
      break;
    }
    case RTC_REGISTER_B:
      if ((value & RTC_B_SET) != 0) {
        // SET aborts an update cycle and disables the update-ended interrupt.
        value &= static_cast<std::uint8_t>(~RTC_B_UPDATE_INTERRUPT);
        lastUpdate_.reset();
      }
      // Changing the mode does not convert the stored time. Seconds of 0x45 mean 45 in BCD but 69
      // in binary, which no longer decodes, so software must rewrite the time after a switch.
      registers_[RTC_REGISTER_B] = value;
      break;
    case RTC_REGISTER_C:
    case RTC_REGISTER_D:
      break;  // read-only
    default:
      registers_[number] = value;
      break;
  }
}

std::uint32_t RealTimeClock::ReadPort(std::uint16_t port, AccessWidth) {
  if (port == indexPort_) {
    return index_;
  }
  // The index reads back as written, but bits outside the mask play no part in choosing the
  // register.
  return ReadRegister(index_ & RTC_INDEX_REGISTER_MASK);
}

void RealTimeClock::WritePort(std::uint16_t port, AccessWidth, std::uint32_t value) {
  const auto byte = static_cast<std::uint8_t>(value);
  if (port == indexPort_) {
    index_ = byte;
    return;
  }
  CatchUp();
  WriteRegister(index_ & RTC_INDEX_REGISTER_MASK, byte);
}

}  // namespace vorel::machine
