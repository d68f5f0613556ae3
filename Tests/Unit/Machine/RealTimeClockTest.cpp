/*
 * Checks the clock model against virtual time: when updates happen, how the time is encoded, and
 * which reads and writes change state. There are two ways in. ReadRegister and WriteRegister go
 * through the index and data ports and have a guest's side effects, while Clock().Register() only
 * looks, so a test can inspect a flag without clearing it or using up a counted read. Time stands
 * still until a test advances it, which lets an edge be checked one picosecond to either side. The
 * fixture takes a clock configuration, so a derived fixture can start from another form.
 */
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Machine/RealTimeClock.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {
namespace {

using machine::AccessWidth;
using machine::CalendarTime;
using machine::kPicosecondsPerMicrosecond;
using machine::kPicosecondsPerSecond;
using machine::Picoseconds;
using machine::RealTimeClock;
using machine::RealTimeClockConfiguration;

constexpr Picoseconds kMicrosecond = kPicosecondsPerMicrosecond;
constexpr Picoseconds kMillisecond = 1000 * kMicrosecond;

// The clock alone on a board of its own configuration, reached through its ports.
class RealTimeClockTest : public ::testing::Test {
 protected:
  explicit RealTimeClockTest(const RealTimeClockConfiguration& configuration = {})
      : machine(WithClock(configuration)) {}

  // Static because it runs in the constructor's initializer list, before the machine it configures
  // exists.
  static machine::BoardConfiguration WithClock(const RealTimeClockConfiguration& configuration) {
    machine::BoardConfiguration board;
    board.realTimeClock = configuration;
    return board;
  }

  RealTimeClock& Clock() { return machine.board.realTimeClock; }

  // Selects the register on each call, so it leaves the index port changed; a read of register C
  // also clears it.
  std::uint8_t ReadRegister(std::uint8_t number) {
    machine.bus.Write(RTC_INDEX_PORT, AccessWidth::kByte, number, true);
    return static_cast<std::uint8_t>(machine.bus.Read(RTC_DATA_PORT, AccessWidth::kByte, true));
  }
  void WriteRegister(std::uint8_t number, std::uint8_t value) {
    machine.bus.Write(RTC_INDEX_PORT, AccessWidth::kByte, number, true);
    machine.bus.Write(RTC_DATA_PORT, AccessWidth::kByte, value, true);
  }
  // Moves virtual time to `time` after the clock was made.
  void AdvanceTo(Picoseconds time) { machine.clock.Advance(time - machine.clock.Now()); }

  // Looks without a port read, so it can be asked repeatedly while a fault that counts reads is
  // armed.
  bool UpdateInProgress() { return (Clock().Register(RTC_REGISTER_A) & RTC_A_UPDATE_IN_PROGRESS) != 0; }

  std::array<std::uint8_t, 7> TimeRegisters() {
    return {Clock().Register(RTC_SECONDS),      Clock().Register(RTC_MINUTES), Clock().Register(RTC_HOURS),
            Clock().Register(RTC_DAY_OF_MONTH), Clock().Register(RTC_MONTH),   Clock().Register(RTC_YEAR),
            Clock().Register(RTC_CENTURY)};
  }

  NativeBoard machine;
};

TEST_F(RealTimeClockTest, StartsRunningInTheConfiguredForm) {
  EXPECT_EQ(Clock().Register(RTC_REGISTER_A), 0x26);
  EXPECT_EQ(Clock().Register(RTC_REGISTER_B), RTC_B_24_HOUR);
  EXPECT_EQ(Clock().Register(RTC_REGISTER_D), RTC_D_VALID_RAM_AND_TIME);
  // Registers hold BCD by default, so these bytes read directly as 12:00:00 on 15 06 24, century
  // 20.
  EXPECT_EQ(TimeRegisters(), (std::array<std::uint8_t, 7>{0x00, 0x00, 0x12, 0x15, 0x06, 0x24, 0x20}));
  EXPECT_EQ(Clock().Register(RTC_DAY_OF_WEEK), 7);  // 15 June 2024 is a Saturday
}

// The flag is up from 244 us before the update until 1984 us after it, 2228 us in all, and the
// seconds change inside that span. A reader that sees the flag clear therefore has at least 244 us
// before the time registers move.
TEST_F(RealTimeClockTest, UpdateFlagRises244MicrosecondsBeforeTheUpdateAndFallsAfterTheCycle) {
  const Picoseconds update = RealTimeClock::kFirstUpdate;
  struct Case {
    const char* name;
    Picoseconds time;
    bool inProgress;
    std::uint8_t seconds;
  };
  const Case cases[] = {
      {"just before the flag rises", update - 244 * kMicrosecond - 1, false, 0x00},
      {"as the flag rises", update - 244 * kMicrosecond, true, 0x00},
      {"just before the update", update - 1, true, 0x00},
      {"at the update", update, true, 0x01},
      {"end of the update cycle", update + 1984 * kMicrosecond - 1, true, 0x01},
      {"after the update cycle", update + 1984 * kMicrosecond, false, 0x01},
      {"before the next update", update + kPicosecondsPerSecond - 245 * kMicrosecond, false, 0x01},
      {"at the next update", update + kPicosecondsPerSecond, true, 0x02},
  };
  // The rows must stay in rising time order, because AdvanceTo advances by the difference from now
  // and cannot go back.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    AdvanceTo(row.time);
    EXPECT_EQ(UpdateInProgress(), row.inProgress);
    EXPECT_EQ(Clock().Register(RTC_SECONDS), row.seconds);
  }
}

TEST_F(RealTimeClockTest, TheIndexPortKeepsBit7ApartFromTheRegisterNumber) {
  // 0x80 | 0x0B is 0x8B: the index port returns all of it, while the data port uses 0x0B for both
  // the read and the write.
  machine.bus.Write(RTC_INDEX_PORT, AccessWidth::kByte, 0x80 | RTC_REGISTER_B, true);
  EXPECT_EQ(machine.bus.Read(RTC_INDEX_PORT, AccessWidth::kByte, true), 0x8Bu);
  EXPECT_EQ(machine.bus.Read(RTC_DATA_PORT, AccessWidth::kByte, true), RTC_B_24_HOUR);
  machine.bus.Write(RTC_DATA_PORT, AccessWidth::kByte, RTC_B_24_HOUR | RTC_B_ALARM_INTERRUPT, true);
  EXPECT_EQ(Clock().Register(RTC_REGISTER_B), RTC_B_24_HOUR | RTC_B_ALARM_INTERRUPT);
  EXPECT_EQ(Clock().Index(), 0x8B);
}

// A look at a register decodes its number as the ports do, bits 0 to 6.
TEST_F(RealTimeClockTest, ALookAtARegisterIgnoresBit7OfItsNumber) {
  // 100 us before the update lies inside the 244 us window, so register A is compared with its
  // update flag up. Register C is not in the list below, as reading it through the port would
  // clear it.
  AdvanceTo(RealTimeClock::kFirstUpdate - 100 * kMicrosecond);
  for (const std::uint8_t number : {RTC_REGISTER_A, RTC_REGISTER_B, RTC_REGISTER_D, RTC_HOURS}) {
    SCOPED_TRACE("register " + std::to_string(number));
    EXPECT_EQ(Clock().Register(static_cast<std::uint8_t>(RTC_INDEX_KEPT_BIT | number)), ReadRegister(number));
  }
}

TEST_F(RealTimeClockTest, CarriesRunThroughDaysMonthsYearsAndTheCentury) {
  struct Case {
    const char* name;
    CalendarTime before;
    CalendarTime after;
  };
  // 2024 is a leap year; 2100 is divisible by 100 but not by 400, so its February ends on the
  // 28th.
  const Case cases[] = {
      {"minute", {2024, 6, 15, 12, 0, 59}, {2024, 6, 15, 12, 1, 0}},
      {"midnight", {2024, 6, 15, 23, 59, 59}, {2024, 6, 16, 0, 0, 0}},
      {"leap February", {2024, 2, 28, 23, 59, 59}, {2024, 2, 29, 0, 0, 0}},
      {"end of leap February", {2024, 2, 29, 23, 59, 59}, {2024, 3, 1, 0, 0, 0}},
      {"common February", {2023, 2, 28, 23, 59, 59}, {2023, 3, 1, 0, 0, 0}},
      {"century February", {2100, 2, 28, 23, 59, 59}, {2100, 3, 1, 0, 0, 0}},
      {"30 April", {2024, 4, 30, 23, 59, 59}, {2024, 5, 1, 0, 0, 0}},
      {"century", {2099, 12, 31, 23, 59, 59}, {2100, 1, 1, 0, 0, 0}},
  };
  for (const bool binary : {false, true}) {
    for (const bool twelveHour : {false, true}) {
      for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.name) + (binary ? ", binary" : ", BCD") + (twelveHour ? ", 12-hour" : ", 24-hour"));
        // The form has to be set before the calendar, because SetCalendar encodes the time in the
        // form register B selects at that moment.
        Clock().SetRegister(RTC_REGISTER_B,
                            static_cast<std::uint8_t>((binary ? RTC_B_BINARY : 0) | (twelveHour ? 0 : RTC_B_24_HOUR)));
        Clock().SetCalendar(row.before);
        // The delay counts from now, so each case needs one millisecond instead of waiting for the
        // regular one-second schedule.
        Clock().ScheduleNextUpdate(kMillisecond);
        machine.clock.Advance(kMillisecond);
        // Calendar() decodes the registers again, so the one expected time holds for all four
        // forms.
        EXPECT_EQ(Clock().Calendar(), std::optional<CalendarTime>(row.after));
      }
    }
  }
}

// Bit 7 of the hours is the PM flag and the hour runs 12, 1 to 11. 11 pm is 0x11 | 0x80 = 0x91 in
// BCD and 11 | 0x80 = 0x8B in binary; noon is 12 with the flag, midnight 12 without it.
TEST_F(RealTimeClockTest, TwelveHourFormatKeepsThePmFlagInTheHoursRegister) {
  struct Case {
    const char* name;
    bool binary;
    int hourBefore;
    std::uint8_t hoursBefore;
    std::uint8_t hoursAfter;
  };
  const Case cases[] = {
      {"BCD 11 am to noon", false, 11, 0x11, 0x92},
      {"BCD 11 pm to midnight", false, 23, 0x91, 0x12},
      {"BCD noon to 1 pm", false, 12, 0x92, 0x81},
      {"binary 11 pm to midnight", true, 23, 0x8B, 12},
      {"binary 12 am to 1 am", true, 0, 12, 1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    Clock().SetRegister(RTC_REGISTER_B, row.binary ? RTC_B_BINARY : 0);
    // 59:59 makes the single update below carry into the hour, the only register this test
    // compares.
    Clock().SetCalendar({2024, 6, 15, row.hourBefore, 59, 59});
    EXPECT_EQ(Clock().Register(RTC_HOURS), row.hoursBefore);
    Clock().ScheduleNextUpdate(kMillisecond);
    machine.clock.Advance(kMillisecond);
    EXPECT_EQ(Clock().Register(RTC_HOURS), row.hoursAfter);
  }
}

TEST_F(RealTimeClockTest, SetHaltsUpdatesAndClearsTheUpdateFlag) {
  // Inside the 244 us window, so the flag is up and SET has something to clear.
  AdvanceTo(RealTimeClock::kFirstUpdate - 100 * kMicrosecond);
  ASSERT_TRUE(UpdateInProgress());
  WriteRegister(RTC_REGISTER_B, RTC_B_SET | RTC_B_24_HOUR | RTC_B_UPDATE_INTERRUPT);
  EXPECT_FALSE(UpdateInProgress());
  EXPECT_EQ(Clock().Register(RTC_REGISTER_B), RTC_B_SET | RTC_B_24_HOUR);  // SET clears the update interrupt enable

  // Three updates would have fallen in this time; the clock is now again 100 us before a point on
  // its schedule.
  machine.clock.Advance(3 * kPicosecondsPerSecond);
  EXPECT_EQ(Clock().Register(RTC_SECONDS), 0x00);
  EXPECT_EQ(ReadRegister(RTC_REGISTER_C), 0x00);  // no update ended while halted

  WriteRegister(RTC_REGISTER_B, RTC_B_24_HOUR);
  // Updates resume on the part's own one-second schedule, counting none of the halted seconds.
  AdvanceTo(RealTimeClock::kFirstUpdate + 3 * kPicosecondsPerSecond - 1);
  EXPECT_EQ(Clock().Register(RTC_SECONDS), 0x00);
  // The seconds go to 1, not 4: the schedule kept its phase, but the updates missed under SET are
  // not made up.
  AdvanceTo(RealTimeClock::kFirstUpdate + 3 * kPicosecondsPerSecond);
  EXPECT_EQ(Clock().Register(RTC_SECONDS), 0x01);
}

TEST_F(RealTimeClockTest, RegisterCIsClearedByItsRead) {
  // The alarm is set for 12, any minute, second 01, in BCD. The first update takes the clock from
  // 12:00:00 to 12:00:01, so it matches at once.
  WriteRegister(RTC_SECONDS_ALARM, 0x01);
  WriteRegister(RTC_MINUTES_ALARM, RTC_ALARM_DONT_CARE);
  WriteRegister(RTC_HOURS_ALARM, 0x12);
  WriteRegister(RTC_REGISTER_B, RTC_B_24_HOUR | RTC_B_ALARM_INTERRUPT);
  AdvanceTo(RealTimeClock::kFirstUpdate);

  // The request bit appears because the alarm flag is up and its interrupt is enabled in register
  // B. This read clears all three flags, which the next one confirms.
  EXPECT_EQ(ReadRegister(RTC_REGISTER_C), RTC_C_INTERRUPT_REQUEST | RTC_C_ALARM_FLAG | RTC_C_UPDATE_ENDED_FLAG);
  EXPECT_EQ(ReadRegister(RTC_REGISTER_C), 0x00);

  AdvanceTo(RealTimeClock::kFirstUpdate + kPicosecondsPerSecond);
  // 12:00:02 does not match the alarm; the update flag alone raises no request.
  EXPECT_EQ(ReadRegister(RTC_REGISTER_C), RTC_C_UPDATE_ENDED_FLAG);
}

TEST_F(RealTimeClockTest, RunsOnlyOnThe32KilohertzDivider) {
  WriteRegister(RTC_REGISTER_A, 0x66);  // divider chain held in reset
  machine.clock.Advance(5 * kPicosecondsPerSecond);
  EXPECT_EQ(Clock().Register(RTC_SECONDS), 0x00);
  EXPECT_FALSE(UpdateInProgress());

  WriteRegister(RTC_REGISTER_A, 0x26);
  // The restarted divider times its first update from this write, so the expected moments are
  // offsets from here and not from the start of the test. The five seconds in reset are not caught
  // up: the seconds go from 0 to 1.
  const Picoseconds started = machine.clock.Now();
  AdvanceTo(started + RealTimeClock::kFirstUpdate - 1);
  EXPECT_EQ(Clock().Register(RTC_SECONDS), 0x00);
  AdvanceTo(started + RealTimeClock::kFirstUpdate);
  EXPECT_EQ(Clock().Register(RTC_SECONDS), 0x01);
}

// The divider chain leaves reset when register A is written, whatever SET says: the
// first update is half a second after that write, once SET is clear again.
TEST_F(RealTimeClockTest, ADividerStartedWhileSetIsSetTimesTheFirstUpdateFromTheStart) {
  // Three candidate moments are kept apart. The power-on schedule would update at 2500 ms, half a
  // second from the divider's start at 2300 ms is 2800 ms, and half a second from the clearing of
  // SET at 2400 ms would be 2900 ms. The rows below accept 2800 ms alone.
  WriteRegister(RTC_REGISTER_B, RTC_B_SET | RTC_B_24_HOUR);
  AdvanceTo(100 * kMillisecond);
  WriteRegister(RTC_REGISTER_A, 0x66);  // divider chain held in reset
  AdvanceTo(2300 * kMillisecond);
  WriteRegister(RTC_REGISTER_A, 0x26);
  const Picoseconds started = machine.clock.Now();
  AdvanceTo(2400 * kMillisecond);
  WriteRegister(RTC_REGISTER_B, RTC_B_24_HOUR);

  struct Case {
    const char* name;
    Picoseconds time;
    std::uint8_t seconds;
  };
  const Case cases[] = {
      {"where the power-on schedule would update", 2500 * kMillisecond + kMicrosecond, 0x00},
      {"just before half a second after the start", started + RealTimeClock::kFirstUpdate - 1, 0x00},
      {"half a second after the start", started + RealTimeClock::kFirstUpdate, 0x01},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    AdvanceTo(row.time);
    EXPECT_EQ(Clock().Register(RTC_SECONDS), row.seconds);
  }
}

TEST_F(RealTimeClockTest, ControlRegistersKeepTheirReadOnlyBits) {
  // 0xA6 is 0x26 with the update flag, bit 7, added; the flag belongs to the clock, so the write
  // leaves it clear.
  WriteRegister(RTC_REGISTER_A, 0xA6);
  WriteRegister(RTC_REGISTER_C, 0xFF);
  WriteRegister(RTC_REGISTER_D, 0x00);
  EXPECT_EQ(Clock().Register(RTC_REGISTER_A), 0x26);
  EXPECT_EQ(Clock().Register(RTC_REGISTER_C), 0x00);
  EXPECT_EQ(Clock().Register(RTC_REGISTER_D), RTC_D_VALID_RAM_AND_TIME);
}

// The faults come in two kinds: switches that last until changed, and counters used up by reads
// through the data port. Each part puts the valid bit back before the next begins.
TEST_F(RealTimeClockTest, FaultsOfTheValidBitAndTheUpdateFlag) {
  Clock().SetTimeValid(false);
  EXPECT_EQ(ReadRegister(RTC_REGISTER_D), 0x00);
  Clock().SetTimeValid(true);
  EXPECT_EQ(ReadRegister(RTC_REGISTER_D), RTC_D_VALID_RAM_AND_TIME);

  // Two reads still report a valid time; from the third on the bit is clear, and it stays so until
  // SetTimeValid(true).
  Clock().InvalidateTimeAfterReads(2);
  EXPECT_EQ(ReadRegister(RTC_REGISTER_D), RTC_D_VALID_RAM_AND_TIME);
  EXPECT_EQ(ReadRegister(RTC_REGISTER_D), RTC_D_VALID_RAM_AND_TIME);
  EXPECT_EQ(ReadRegister(RTC_REGISTER_D), 0x00);
  EXPECT_EQ(ReadRegister(RTC_REGISTER_D), 0x00);
  Clock().SetTimeValid(true);

  Clock().StickUpdateInProgressForReads(3);
  EXPECT_TRUE(UpdateInProgress());  // looking does not spend a read
  for (int read = 1; read <= 3; read++) {
    SCOPED_TRACE(read);
    // 0xA6 is the idle value 0x26 with bit 7 set. After the three counted reads the flag follows
    // the real update cycle again.
    EXPECT_EQ(ReadRegister(RTC_REGISTER_A), 0xA6);
  }
  EXPECT_EQ(ReadRegister(RTC_REGISTER_A), 0x26);

  Clock().SetUpdateInProgressStuck(true);
  // Three seconds from the start is half a second away from any update, so the flag seen here
  // comes from the fault and not from a cycle.
  machine.clock.Advance(3 * kPicosecondsPerSecond);
  EXPECT_EQ(ReadRegister(RTC_REGISTER_A), 0xA6);
}

TEST_F(RealTimeClockTest, ARawValueThatDoesNotDecodeStopsTheTime) {
  // The low digit of 0x2A is not a BCD digit. SetRegister stores it unchecked, Calendar() then has
  // no time to give, and updates leave all seven time registers as they were instead of carrying
  // into a bad value.
  Clock().SetRegister(RTC_CENTURY, 0x2A);
  EXPECT_EQ(Clock().Calendar(), std::nullopt);
  machine.clock.Advance(kPicosecondsPerSecond);
  EXPECT_EQ(TimeRegisters(), (std::array<std::uint8_t, 7>{0x00, 0x00, 0x12, 0x15, 0x06, 0x24, 0x2A}));
  EXPECT_EQ(Clock().Register(RTC_REGISTER_C), RTC_C_UPDATE_ENDED_FLAG);  // the cycle itself still ran
}

// Starts the clock in the opposite of the default form, which has to be given before the machine
// is built and so goes through the base constructor.
class TwelveHourBinaryClockTest : public RealTimeClockTest {
 protected:
  TwelveHourBinaryClockTest()
      : RealTimeClockTest({.time = {2024, 2, 29, 13, 5, 9}, .binaryMode = true, .twelveHour = true, .timeValid = false}) {}
};

TEST_F(TwelveHourBinaryClockTest, ConfigurationSelectsFormAndValidity) {
  EXPECT_EQ(Clock().Register(RTC_REGISTER_B), RTC_B_BINARY);
  // 13 o'clock becomes 1 with the PM flag, 0x81. The year is binary 24, but the century stays BCD
  // 0x20 even in binary mode, so code that decodes the registers has to treat it apart.
  EXPECT_EQ(TimeRegisters(), (std::array<std::uint8_t, 7>{9, 5, 0x81, 29, 2, 24, 0x20}));
  EXPECT_EQ(Clock().Register(RTC_REGISTER_D), 0x00);
  // A clear valid bit does not keep the model from decoding its registers.
  EXPECT_EQ(Clock().Calendar(), (std::optional<CalendarTime>{{2024, 2, 29, 13, 5, 9}}));
}

}  // namespace
}  // namespace vorel::test
