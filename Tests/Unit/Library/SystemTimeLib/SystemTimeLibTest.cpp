/*
 * Runs the time library against a simulated board clock and checks the result in three places: the
 * returned status and time, the clock's registers, and often the exact list of port operations.
 * Expected lists are built with ClockSequence, which follows the index port from one access to the
 * next. The fixture puts the index port and the global TimeZoneRecord into a known state and then
 * clears the access log. That record carries the time zone from one call to the next, because the
 * clock has no register for it, so several tests check when it changes and when it must not.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "BuildSettings.h"
#include "Hardware/RealTimeClock.h"
#include "Library/SystemTimeLib.h"
#include "Tests/Support/FirmwareFixture.h"
#include "Tests/Support/NativeBoard.h"
#include "Tests/Unit/Library/SystemTimeLib/TestTimes.h"

namespace vorel::test {
namespace {

using machine::CalendarTime;
using machine::In8;
using machine::Out8;
using machine::PortOperation;
using machine::RealTimeClock;
using Operations = std::vector<PortOperation>;

// On a PC this bit of the index port masks non-maskable interrupts, so selecting a clock register
// must not change it.
constexpr std::uint8_t kIndexKeptBit = 0x80;

// The port operations of clock register accesses, with the index port read back
// as it stands and its bit 7 kept in every selection.
class ClockSequence {
 public:
  // Takes the value the index port holds before the first access. A wrong start value makes the
  // first index read of the sequence mismatch.
  explicit ClockSequence(std::uint8_t index) : index_(index) {}

  // One register access is three port operations: read the index, write the index, move the data.
  // Returning the object lets accesses be chained in the order they must happen.
  ClockSequence& Read(std::uint8_t number, std::uint8_t value) {
    Select(number);
    operations_.push_back(In8(RTC_DATA_PORT, value));
    return *this;
  }
  ClockSequence& Write(std::uint8_t number, std::uint8_t value) {
    Select(number);
    operations_.push_back(Out8(RTC_DATA_PORT, value));
    return *this;
  }
  // The wait of a clock that is valid and not updating: D, A, D.
  ClockSequence& QuietWait(std::uint8_t registerA = 0x26) {
    // Register D is read before and after register A, so a clock that loses its valid bit during
    // the wait is noticed. The default 0x26 is the value start-up writes to register A, with the
    // update-in-progress bit clear.
    return Read(RTC_REGISTER_D, RTC_D_VALID_RAM_AND_TIME).Read(RTC_REGISTER_A, registerA).Read(RTC_REGISTER_D, RTC_D_VALID_RAM_AND_TIME);
  }
  // Refers into this object, which is often a temporary at the end of a chain. The result must be
  // copied or compared within the same expression, as the tests do.
  const Operations& operations() const { return operations_; }

 private:
  void Select(std::uint8_t number) {
    operations_.push_back(In8(RTC_INDEX_PORT, index_));
    // Keeps bit 7 and replaces the rest: with 0x8D in the port, selecting register B (0x0B) writes
    // 0x8B. The new value is also what the next access will read back.
    index_ = static_cast<std::uint8_t>((index_ & kIndexKeptBit) | number);
    operations_.push_back(Out8(RTC_INDEX_PORT, index_));
  }

  std::uint8_t index_;
  Operations operations_;
};

// A board whose clock index port has bit 7 set, with the Foundation booted for the
// delays of the clock's wait, and a known time-zone record.
class SystemTimeLibTest : public ::testing::Test {
 protected:
  explicit SystemTimeLibTest(const machine::BoardConfiguration& configuration = {}) : machine(configuration) {
    RecordedDiagnostics::Clear();
    // Matches the kIndexKeptBit | RTC_REGISTER_D that most expected sequences start from; the two
    // must be changed together.
    CpuIoWrite8(RTC_INDEX_PORT, kIndexKeptBit | RTC_REGISTER_D);
    // Drops the set-up's own accesses, so a test's log starts with the library's first operation.
    machine.bus.ClearAccesses();
    TimeZoneRecord.TimeZone = 0;
    TimeZoneRecord.Daylight = 0;
  }

  RealTimeClock& Clock() { return machine.board.realTimeClock; }

  // Counts how often register A is selected with bit 7 kept. In the wait tests that is one
  // selection per poll of the update bit.
  std::size_t ReadsOfRegisterA() const {
    const Operations operations = machine.bus.Operations();
    return static_cast<std::size_t>(std::count(operations.begin(), operations.end(),
                                               Out8(RTC_INDEX_PORT, kIndexKeptBit | RTC_REGISTER_A)));
  }
  // Writes to the index port do not count, since reading a register needs one as well.
  bool NoDataWritten() const {
    const Operations operations = machine.bus.Operations();
    return std::none_of(operations.begin(), operations.end(), [](const PortOperation& operation) {
      return operation.port == RTC_DATA_PORT && operation.direction == machine::AccessDirection::kWrite;
    });
  }
  // The first delay measures the counter's frequency and stores it in a HOB. Finding only the
  // start HOB therefore shows that no delay was made.
  bool NoTscFrequencyHob() const {
    return firmware.Hobs().size() == 1;  // the start HOB alone
  }

  // Declared before the firmware, so the board exists when the Foundation starts on it and is
  // destroyed after it.
  NativeBoard machine;
  NativeFirmware firmware;
};

TEST_F(SystemTimeLibTest, RegisterAccessKeepsBit7OfTheIndexPort) {
  EXPECT_EQ(ReadRtcRegister(RTC_REGISTER_B), RTC_B_24_HOUR);
  WriteRtcRegister(RTC_SECONDS_ALARM, 0x30);
  // Clears bit 7 behind the library's back to show that the bit is kept as found, not forced to 1.
  CpuIoWrite8(RTC_INDEX_PORT, RTC_REGISTER_D);
  EXPECT_EQ(ReadRtcRegister(RTC_MONTH), 0x06);

  Operations expected = ClockSequence(kIndexKeptBit | RTC_REGISTER_D)
                            .Read(RTC_REGISTER_B, RTC_B_24_HOUR)
                            .Write(RTC_SECONDS_ALARM, 0x30)
                            .operations();
  expected.push_back(Out8(RTC_INDEX_PORT, RTC_REGISTER_D));
  // A second sequence is needed because the direct write changed the index port. It starts with
  // bit 7 clear and must stay that way.
  const Operations clearBit = ClockSequence(RTC_REGISTER_D).Read(RTC_MONTH, 0x06).operations();
  expected.insert(expected.end(), clearBit.begin(), clearBit.end());
  EXPECT_EQ(machine.bus.Operations(), expected);
  EXPECT_EQ(Clock().Register(RTC_SECONDS_ALARM), 0x30);
}

TEST_F(SystemTimeLibTest, StartUpOnAWorkingClockMakesExactlyTheseAccesses) {
  EXPECT_EQ(SystemTimeLibConstructor(nullptr, nullptr), EFI_SUCCESS);

  // The first wait and the seven reads fetch the current time. Register B is then rewritten and
  // SetTime takes over with a wait of its own: it sets RTC_B_SET to stop updates, writes the seven
  // values and clears the bit last. Reading register C has a purpose although its value is unused,
  // as the read clears pending interrupt flags.
  const Operations expected = ClockSequence(kIndexKeptBit | RTC_REGISTER_D)
                                  .Write(RTC_REGISTER_A, 0x26)
                                  .Read(RTC_REGISTER_B, RTC_B_24_HOUR)
                                  .Read(RTC_REGISTER_C, 0x00)
                                  .Write(RTC_REGISTER_D, 0x00)
                                  .QuietWait()
                                  .Read(RTC_SECONDS, 0x00)
                                  .Read(RTC_MINUTES, 0x00)
                                  .Read(RTC_HOURS, 0x12)
                                  .Read(RTC_DAY_OF_MONTH, 0x15)
                                  .Read(RTC_MONTH, 0x06)
                                  .Read(RTC_YEAR, 0x24)
                                  .Read(RTC_CENTURY, 0x20)
                                  .Write(RTC_REGISTER_B, RTC_B_24_HOUR)
                                  .QuietWait()
                                  .Read(RTC_REGISTER_B, RTC_B_24_HOUR)
                                  .Write(RTC_REGISTER_B, RTC_B_SET | RTC_B_24_HOUR)
                                  .Write(RTC_SECONDS, 0x00)
                                  .Write(RTC_MINUTES, 0x00)
                                  .Write(RTC_HOURS, 0x12)
                                  .Write(RTC_DAY_OF_MONTH, 0x15)
                                  .Write(RTC_MONTH, 0x06)
                                  .Write(RTC_YEAR, 0x24)
                                  .Write(RTC_CENTURY, 0x20)
                                  .Write(RTC_REGISTER_B, RTC_B_24_HOUR)
                                  .operations();
  EXPECT_EQ(machine.bus.Operations(), expected);
  // Was 0 before the call. The clock cannot tell its time zone, so a successful start-up marks it
  // as unspecified.
  EXPECT_EQ(TimeZoneRecord.TimeZone, EFI_UNSPECIFIED_TIMEZONE);
  EXPECT_EQ(TimeZoneRecord.Daylight, 0);
  EXPECT_TRUE(NoTscFrequencyHob());  // the clock never made it wait
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(SystemTimeLibTest, StartUpKeepsOnlyTheAlarmEnableOfRegisterB) {
  // Three extra bits are set, of which only the alarm enable may survive; the update interrupt and
  // daylight saving bits must be gone afterwards.
  Clock().SetRegister(RTC_REGISTER_B, RTC_B_24_HOUR | RTC_B_ALARM_INTERRUPT | RTC_B_UPDATE_INTERRUPT | RTC_B_DAYLIGHT_SAVING);
  EXPECT_EQ(SystemTimeLibConstructor(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Clock().Register(RTC_REGISTER_B), RTC_B_24_HOUR | RTC_B_ALARM_INTERRUPT);
  EXPECT_EQ(Clock().Calendar(), (std::optional<CalendarTime>{{2024, 6, 15, 12, 0, 0}}));
}

TEST_F(SystemTimeLibTest, StartUpOnAnInvalidClockStopsAfterTheFirstReadOfRegisterD) {
  Clock().SetRegister(RTC_REGISTER_B, RTC_B_BINARY);
  Clock().SetTimeValid(false);
  // Values other than the expected ones, so that the reset of the record can be seen.
  TimeZoneRecord.TimeZone = 60;
  TimeZoneRecord.Daylight = 1;

  EXPECT_EQ(SystemTimeLibConstructor(nullptr, nullptr), EFI_DEVICE_ERROR);

  // The wait gives up at its first read of register D, so register A is not polled and no time
  // register is read.
  EXPECT_EQ(machine.bus.Operations(), ClockSequence(kIndexKeptBit | RTC_REGISTER_D)
                                          .Write(RTC_REGISTER_A, 0x26)
                                          .Read(RTC_REGISTER_B, RTC_B_BINARY)
                                          .Read(RTC_REGISTER_C, 0x00)
                                          .Write(RTC_REGISTER_D, 0x00)
                                          .Read(RTC_REGISTER_D, 0x00)
                                          .operations());
  EXPECT_EQ(TimeZoneRecord.TimeZone, EFI_UNSPECIFIED_TIMEZONE);
  EXPECT_EQ(TimeZoneRecord.Daylight, 0);
  // Register B keeps its binary mode, because its rewrite comes only after a time has been read.
  EXPECT_EQ(Clock().Register(RTC_REGISTER_B), RTC_B_BINARY);
  EXPECT_EQ(machine.cpu.pauses, 0u);  // no delay
}

TEST_F(SystemTimeLibTest, StartUpReplacesATimeThatDoesNotConvertOrValidateWithTheDefaultDate) {
  struct Case {
    const char* name;
    std::uint8_t registerNumber;
    std::uint8_t value;
  };
  // The century fails in decoding; the others decode and then fail validation, as with 0x13
  // becoming month 13 and 0x24 becoming hour 24. Both kinds of failure must end in the same
  // default date.
  const Case cases[] = {
      {"month 0", RTC_MONTH, 0x00},
      {"month 0x13", RTC_MONTH, 0x13},
      {"century 0x2A", RTC_CENTURY, 0x2A},
      {"30 February", RTC_DAY_OF_MONTH, 0x30},
      {"hour 0x24 in 24-hour format", RTC_HOURS, 0x24},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The order matters: SetCalendar encodes the time in the mode register B selects, and the bad
    // value goes in last because SetCalendar would overwrite it.
    Clock().SetRegister(RTC_REGISTER_B, RTC_B_24_HOUR);
    Clock().SetCalendar({2024, 2, 10, 8, 30, 0});
    Clock().SetRegister(row.registerNumber, row.value);
    TimeZoneRecord.TimeZone = 60;
    machine.bus.ClearAccesses();

    EXPECT_EQ(SystemTimeLibConstructor(nullptr, nullptr), EFI_SUCCESS);

    const Operations operations = machine.bus.Operations();
    // Nine register writes of three operations each make 27. The operations before them include
    // the bad register value and differ from row to row, so only this tail is compared.
    const Operations tail(operations.end() - 27, operations.end());
    // The index port already selects register B with bit 7 when SetTime writes the time.
    EXPECT_EQ(tail, ClockSequence(kIndexKeptBit | RTC_REGISTER_B)
                        .Write(RTC_REGISTER_B, RTC_B_SET | RTC_B_24_HOUR)
                        .Write(RTC_SECONDS, 0x00)
                        .Write(RTC_MINUTES, 0x00)
                        .Write(RTC_HOURS, 0x00)
                        .Write(RTC_DAY_OF_MONTH, 0x01)
                        .Write(RTC_MONTH, 0x01)
                        .Write(RTC_YEAR, 0x01)
                        .Write(RTC_CENTURY, 0x20)
                        .Write(RTC_REGISTER_B, RTC_B_24_HOUR)
                        .operations());
    EXPECT_EQ(Clock().Calendar(), (std::optional<CalendarTime>{{2001, 1, 1, 0, 0, 0}}));
    EXPECT_EQ(TimeZoneRecord.TimeZone, EFI_UNSPECIFIED_TIMEZONE);
    EXPECT_EQ(TimeZoneRecord.Daylight, 0);
  }
}

TEST_F(SystemTimeLibTest, StartUpConvertsUnderTheOldRegisterBAndWritesBcd24Hour) {
  Clock().SetRegister(RTC_REGISTER_B, RTC_B_BINARY);  // binary, 12-hour
  Clock().SetCalendar({2024, 3, 9, 13, 7, 5});
  // Confirms the starting form: 13 hours in binary 12-hour format is 1 with the pm bit.
  ASSERT_EQ(Clock().Register(RTC_HOURS), 0x81);

  EXPECT_EQ(SystemTimeLibConstructor(nullptr, nullptr), EFI_SUCCESS);

  EXPECT_EQ(Clock().Register(RTC_REGISTER_B), RTC_B_24_HOUR);
  // The hour has to be decoded with the register B value read before the rewrite. Taken as BCD
  // 24-hour, 0x81 would lose bit 7 and come out as 1.
  EXPECT_EQ(Clock().Register(RTC_HOURS), 0x13);
  EXPECT_EQ(Clock().Register(RTC_MINUTES), 0x07);
  EXPECT_EQ(Clock().Register(RTC_YEAR), 0x24);
  EXPECT_EQ(Clock().Calendar(), (std::optional<CalendarTime>{{2024, 3, 9, 13, 7, 5}}));
}

TEST_F(SystemTimeLibTest, StartUpReadsACenturyHoldingBinary20AsCentury14AndWritesTheDefault) {
  Clock().SetRegister(RTC_REGISTER_B, RTC_B_BINARY);
  Clock().SetCalendar({2024, 3, 9, 13, 7, 5});
  // Binary 20 is 0x14, which reads as century 14 and gives the year 1424. That decodes but lies
  // below 1900, so validation refuses it and the default date is written.
  Clock().SetRegister(RTC_CENTURY, 20);

  EXPECT_EQ(SystemTimeLibConstructor(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Clock().Calendar(), (std::optional<CalendarTime>{{2001, 1, 1, 0, 0, 0}}));
}

TEST_F(SystemTimeLibTest, StartUpWhoseSetTimeWaitFailsLeavesTimeAndRecord) {
  Clock().SetRegister(RTC_REGISTER_B, 0x00);  // BCD, 12-hour
  Clock().SetCalendar({2024, 3, 9, 13, 7, 5});
  // The third read of register D is the first one of SetTime's wait, so the failure falls between
  // the rewrite of register B and the writing of the time.
  Clock().InvalidateTimeAfterReads(2);  // the first wait's two reads of register D
  TimeZoneRecord.TimeZone = 60;
  TimeZoneRecord.Daylight = 1;

  EXPECT_EQ(SystemTimeLibConstructor(nullptr, nullptr), EFI_DEVICE_ERROR);

  // The record is replaced only once the set has succeeded, so the values from before the call are
  // still here.
  EXPECT_EQ(TimeZoneRecord.TimeZone, 60);
  EXPECT_EQ(TimeZoneRecord.Daylight, 1);
  EXPECT_EQ(Clock().Register(RTC_REGISTER_B), RTC_B_24_HOUR);
  EXPECT_EQ(Clock().Register(RTC_HOURS), 0x81);  // the 12-hour value, now read as 24-hour
}

TEST_F(SystemTimeLibTest, StartUpWaitsOutAnUpdateInProgressAndMeasuresTheCounterOnce) {
  // Places the clock's next update 100 us ahead, close enough for start-up to run into it and have
  // to wait.
  Clock().ScheduleNextUpdate(100 * machine::kPicosecondsPerMicrosecond);

  EXPECT_EQ(SystemTimeLibConstructor(nullptr, nullptr), EFI_SUCCESS);

  EXPECT_GT(ReadsOfRegisterA(), 2u);
  const auto hobs = firmware.Hobs();
  // Several delays may run, but only one GUID HOB may appear: the first delay stores the measured
  // frequency and later ones use it.
  EXPECT_EQ(std::count_if(hobs.begin(), hobs.end(),
                          [](const EFI_HOB_GENERIC_HEADER* hob) { return hob->HobType == EFI_HOB_TYPE_GUID_EXTENSION; }),
            1);
  // The update came while the time was being read: one second on.
  EXPECT_EQ(Clock().Calendar(), (std::optional<CalendarTime>{{2024, 6, 15, 12, 0, 1}}));
}

TEST_F(SystemTimeLibTest, GetTimeWithoutATimeTouchesNoPort) {
  EFI_TIME_CAPABILITIES capabilities;
  // The capabilities pointer is valid, so the missing time alone must cause the refusal, and it
  // must do so before the first port access.
  EXPECT_EQ(GetTime(nullptr, &capabilities), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(machine.bus.Accesses().empty());
}

TEST_F(SystemTimeLibTest, GetTimeConvertsTheClockAndReportsTheRecordAndCapabilities) {
  Clock().SetRegister(RTC_REGISTER_B, 0x00);  // BCD, 12-hour
  Clock().SetCalendar({1999, 12, 31, 23, 59, 58});
  TimeZoneRecord.TimeZone = -300;
  TimeZoneRecord.Daylight = EFI_TIME_IN_DAYLIGHT;
  EFI_TIME time;
  // A fill that is neither zero nor a plausible time shows which bytes GetTime writes. The two
  // pads are expected to keep it.
  std::memset(&time, 0xA5, sizeof time);
  EFI_TIME_CAPABILITIES capabilities;
  std::memset(&capabilities, 0xA5, sizeof capabilities);

  ASSERT_EQ(GetTime(&time, &capabilities), EFI_SUCCESS);

  EFI_TIME expected = MakeTime(1999, 12, 31, 23, 59, 58);
  expected.TimeZone = -300;
  expected.Daylight = EFI_TIME_IN_DAYLIGHT;
  expected.Pad1 = 0xA5;
  expected.Pad2 = 0xA5;
  EXPECT_EQ(std::memcmp(&time, &expected, sizeof time), 0);
  EXPECT_EQ(capabilities.Resolution, 1u);
  // The unit is a millionth of a part per million, so 50,000,000 stands for 50 ppm.
  EXPECT_EQ(capabilities.Accuracy, 50000000u);
  EXPECT_EQ(capabilities.SetsToZero, FALSE);
  // Register B is read before the time registers because its mode decides how they decode: in BCD
  // 12-hour format 0x91 is 11 pm, hour 23.
  EXPECT_EQ(machine.bus.Operations(), ClockSequence(kIndexKeptBit | RTC_REGISTER_D)
                                          .QuietWait()
                                          .Read(RTC_REGISTER_B, 0x00)
                                          .Read(RTC_SECONDS, 0x58)
                                          .Read(RTC_MINUTES, 0x59)
                                          .Read(RTC_HOURS, 0x91)
                                          .Read(RTC_DAY_OF_MONTH, 0x31)
                                          .Read(RTC_MONTH, 0x12)
                                          .Read(RTC_YEAR, 0x99)
                                          .Read(RTC_CENTURY, 0x19)
                                          .operations());
}

TEST_F(SystemTimeLibTest, GetTimeWithoutCapabilitiesSucceeds) {
  EFI_TIME time;
  EXPECT_EQ(GetTime(&time, nullptr), EFI_SUCCESS);
  EXPECT_EQ(time.Year, 2024);
}

TEST_F(SystemTimeLibTest, GetTimeFailuresLeaveWhatTheyLeave) {
  struct Case {
    const char* name;
    void (*fault)(RealTimeClock&);
    bool timeTouched;
    UINT16 year;  // the year Time holds afterwards, when touched
  };
  // The first two rows fail in the wait, at its first and at its last read of register D, before
  // the caller's time is touched. Century 0x2A fails in decoding, so Year holds just 24. Month
  // 0x13 passes decoding, so Year is already 2024 when validation refuses it.
  const Case cases[] = {
      {"valid bit clear", [](RealTimeClock& clock) { clock.SetTimeValid(false); }, false, 0},
      {"valid bit clear after the wait", [](RealTimeClock& clock) { clock.InvalidateTimeAfterReads(1); }, false, 0},
      {"century 0x2A", [](RealTimeClock& clock) { clock.SetRegister(RTC_CENTURY, 0x2A); }, true, 24},
      {"month 0x13", [](RealTimeClock& clock) { clock.SetRegister(RTC_MONTH, 0x13); }, true, 2024},
  };
  TimeZoneRecord.TimeZone = 120;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Undoes the previous row's fault, since the simulated clock keeps its state across rows.
    Clock().SetTimeValid(true);
    Clock().SetCalendar({2024, 6, 15, 12, 0, 0});
    row.fault(Clock());
    EFI_TIME time;
    std::memset(&time, 0xA5, sizeof time);
    EFI_TIME_CAPABILITIES capabilities;
    std::memset(&capabilities, 0xA5, sizeof capabilities);
    const EFI_TIME before = time;

    EXPECT_EQ(GetTime(&time, &capabilities), EFI_DEVICE_ERROR);

    if (row.timeTouched) {
      EXPECT_EQ(time.Year, row.year);
      // The zone from the record is already filled in when decoding or validation fails.
      EXPECT_EQ(time.TimeZone, 120);
    } else {
      EXPECT_EQ(std::memcmp(&time, &before, sizeof time), 0);
    }
    // The capabilities are written on success only, so the fill pattern is still there on every
    // failing row.
    EXPECT_EQ(capabilities.Resolution, 0xA5A5A5A5u);
  }
  EXPECT_EQ(TimeZoneRecord.TimeZone, 120);
}

TEST_F(SystemTimeLibTest, SetTimeHaltsTheClockAndWritesEachRegisterInOrder) {
  EFI_TIME time = MakeTime(1999, 12, 31, 23, 59, 59);
  // A valid value with no register to hold it: it must pass validation and leave no trace in the
  // port operations.
  time.Nanosecond = 123;
  const EFI_TIME before = time;

  EXPECT_EQ(SetTime(&time, &TimeZoneRecord), EFI_SUCCESS);

  EXPECT_EQ(machine.bus.Operations(), ClockSequence(kIndexKeptBit | RTC_REGISTER_D)
                                          .QuietWait()
                                          .Read(RTC_REGISTER_B, RTC_B_24_HOUR)
                                          .Write(RTC_REGISTER_B, RTC_B_SET | RTC_B_24_HOUR)
                                          .Write(RTC_SECONDS, 0x59)
                                          .Write(RTC_MINUTES, 0x59)
                                          .Write(RTC_HOURS, 0x23)
                                          .Write(RTC_DAY_OF_MONTH, 0x31)
                                          .Write(RTC_MONTH, 0x12)
                                          .Write(RTC_YEAR, 0x99)
                                          .Write(RTC_CENTURY, 0x19)
                                          .Write(RTC_REGISTER_B, RTC_B_24_HOUR)
                                          .operations());
  // SetTime must not convert the caller's structure in place; the register bytes are produced
  // elsewhere.
  EXPECT_EQ(std::memcmp(&time, &before, sizeof time), 0);
}

TEST_F(SystemTimeLibTest, SetTimeWritesTheFormOfTheClocksRegisterB) {
  struct Case {
    const char* name;
    std::uint8_t registerB;
    UINT8 hour;
    std::uint8_t hoursRegister;
  };
  const Case cases[] = {
      {"BCD 12-hour 23", 0x00, 23, 0x91},
      {"binary 12-hour 23", RTC_B_BINARY, 23, 0x8B},
      {"binary 24-hour 23", RTC_B_BINARY | RTC_B_24_HOUR, 23, 23},
  };
  // SetTime adapts to the mode it finds and does not choose one: hour 23 is written as 0x91, 0x8B
  // or 23, and register B ends as it began once RTC_B_SET is cleared.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    Clock().SetRegister(RTC_REGISTER_B, row.registerB);
    EFI_TIME time = MakeTime(2024, 7, 1, row.hour, 0, 0);
    ASSERT_EQ(SetTime(&time, &TimeZoneRecord), EFI_SUCCESS);
    EXPECT_EQ(Clock().Register(RTC_HOURS), row.hoursRegister);
    EXPECT_EQ(Clock().Register(RTC_REGISTER_B), row.registerB);
    EXPECT_EQ(Clock().Calendar(), (std::optional<CalendarTime>{{2024, 7, 1, row.hour, 0, 0}}));
  }
}

TEST_F(SystemTimeLibTest, SetTimeRefusesWithoutTouchingClockOrRecord) {
  TimeZoneRecord.TimeZone = 60;
  TimeZoneRecord.Daylight = 1;
  // 2023 is not a leap year, so the date is well formed but does not exist.
  EFI_TIME invalid = MakeTime(2023, 2, 29, 0, 0, 0);
  invalid.TimeZone = 0;

  EXPECT_EQ(SetTime(nullptr, &TimeZoneRecord), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetTime(&invalid, &TimeZoneRecord), EFI_INVALID_PARAMETER);
  // Both refusals come from argument checks, before the clock is asked anything.
  EXPECT_TRUE(machine.bus.Accesses().empty());

  Clock().SetTimeValid(false);
  EFI_TIME valid = MakeTime(2024, 2, 29, 0, 0, 0);
  valid.TimeZone = 0;
  EXPECT_EQ(SetTime(&valid, &TimeZoneRecord), EFI_DEVICE_ERROR);
  // Here the ports are used, because the wait has to read register D to find the clock invalid,
  // but no data byte may be written.
  EXPECT_TRUE(NoDataWritten());

  EXPECT_EQ(TimeZoneRecord.TimeZone, 60);
  EXPECT_EQ(TimeZoneRecord.Daylight, 1);
}

TEST_F(SystemTimeLibTest, TheTimeZoneSetComesBackWithEveryTimeRead) {
  EFI_TIME set = MakeTime(2024, 6, 15, 12, 0, 0);
  set.TimeZone = 60;
  set.Daylight = EFI_TIME_ADJUST_DAYLIGHT;
  // The largest nanosecond value that validation accepts. The clock cannot store it, so the time
  // read back below has 0.
  set.Nanosecond = 999999999;
  ASSERT_EQ(SetTime(&set, &TimeZoneRecord), EFI_SUCCESS);
  EXPECT_EQ(TimeZoneRecord.TimeZone, 60);
  EXPECT_EQ(TimeZoneRecord.Daylight, EFI_TIME_ADJUST_DAYLIGHT);

  EFI_TIME read;
  ASSERT_EQ(GetTime(&read, nullptr), EFI_SUCCESS);
  EXPECT_EQ(read.TimeZone, 60);
  EXPECT_EQ(read.Daylight, EFI_TIME_ADJUST_DAYLIGHT);
  EXPECT_EQ(read.Nanosecond, 0u);
  // Reading only copies from the record; it must not alter it.
  EXPECT_EQ(TimeZoneRecord.TimeZone, 60);
}

TEST_F(SystemTimeLibTest, GetTimeFromRtcReportsTheRecordItIsGiven) {
  // Differs from the global record, which the fixture set to 0, so the result shows which of the
  // two was used. -1440 is the lowest accepted zone, and both daylight bits are set.
  TIME_ZONE_RECORD record{-1440, EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT};
  EFI_TIME time;
  ASSERT_EQ(GetTimeFromRtc(&time, nullptr, &record), EFI_SUCCESS);
  EXPECT_EQ(time.TimeZone, -1440);
  EXPECT_EQ(time.Daylight, EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT);
}

TEST_F(SystemTimeLibTest, TheUpdateWaitCountsItsDelaysExactly) {
  struct Case {
    const char* name;
    void (*fault)(RealTimeClock&);
    EFI_STATUS status;
    std::size_t readsOfA;
  };
  // The budget is 10,001 delays with a poll before the first and after each one, so a wait that
  // runs out makes 10,002 polls. Using up the last delay is a failure even if the poll after it
  // finds the bit clear, as the third row shows.
  const Case cases[] = {
      {"no update in progress", [](RealTimeClock&) {}, EFI_SUCCESS, 1},
      {"clears after the 10,000th delay", [](RealTimeClock& clock) { clock.StickUpdateInProgressForReads(10000); },
       EFI_SUCCESS, 10001},
      {"clears only after the 10,001st delay", [](RealTimeClock& clock) { clock.StickUpdateInProgressForReads(10001); },
       EFI_DEVICE_ERROR, 10002},
      {"never clears", [](RealTimeClock& clock) { clock.SetUpdateInProgressStuck(true); }, EFI_DEVICE_ERROR, 10002},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Both kinds of fault are removed first, so a row meets only its own.
    Clock().SetUpdateInProgressStuck(false);
    Clock().StickUpdateInProgressForReads(0);
    row.fault(Clock());
    machine.bus.ClearAccesses();
    const machine::Picoseconds start = machine.clock.Now();

    EXPECT_EQ(WaitForRtcUpdateEnd(PcdRealTimeClockUpdateTimeout), row.status);

    EXPECT_EQ(ReadsOfRegisterA(), row.readsOfA);
    // Register D is read first and again at the end on every path.
    const Operations operations = machine.bus.Operations();
    // Three register reads of three operations each are the least a complete wait can make. The
    // check also guards the indexing below.
    ASSERT_GE(operations.size(), 9u);
    EXPECT_EQ(operations[1], Out8(RTC_INDEX_PORT, kIndexKeptBit | RTC_REGISTER_D));
    // The last access ends with its index write and its data read, so the selection is the second
    // operation from the end.
    EXPECT_EQ(operations[operations.size() - 2], Out8(RTC_INDEX_PORT, kIndexKeptBit | RTC_REGISTER_D));
    // Every delay lasts its 10 us of virtual time.
    EXPECT_GE(machine.clock.Now() - start, (row.readsOfA - 1) * 10 * machine::kPicosecondsPerMicrosecond);
  }
}

// The budget is the timeout divided by 10, rounded down, plus one, so even a timeout below 10 us
// gets one delay. The bit never clears here, which makes the wait spend it all, and the polls
// number one more than the delays: 2 for a timeout of 9 and 5 for 35.
TEST_F(SystemTimeLibTest, TheUpdateWaitBudgetFollowsItsTimeout) {
  Clock().SetUpdateInProgressStuck(true);
  EXPECT_EQ(WaitForRtcUpdateEnd(9), EFI_DEVICE_ERROR);
  EXPECT_EQ(ReadsOfRegisterA(), 2u);  // 9 / 10 + 1 = one delay
  // Starts the count afresh, as the log would otherwise still hold the first wait's polls.
  machine.bus.ClearAccesses();
  EXPECT_EQ(WaitForRtcUpdateEnd(35), EFI_DEVICE_ERROR);
  EXPECT_EQ(ReadsOfRegisterA(), 5u);  // 35 / 10 + 1 = four delays
}

}  // namespace
}  // namespace vorel::test
