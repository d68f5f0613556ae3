// The CMOS real-time clock, an MC146818-compatible part behind index port 0x74 and
// data port 0x71. The index port reads back the whole byte last written: bit 7 is
// kept apart from the register number (bits 0..6) it selects.
//
// The time registers hold raw bytes in the data mode (BCD or binary) and hour
// format (12 or 24) that register B selects; once a second the part reads them in
// that form, adds one second with every carry (century register 0x32 included,
// always BCD) and writes them back. The update-in-progress bit of register A rises
// 244 us before each update and falls when the 1984 us update cycle ends. The
// clock runs only on the 32.768 kHz divider (register A divider 2) and while the
// SET bit of register B is clear; a time that does not decode is not advanced.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "Hardware/RealTimeClock.h"
#include "Platform/Machine/PortBus.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::machine {

// A civil date and 24-hour time, as the clock's registers express it.
struct CalendarTime {
  int year = 2024;
  int month = 6;
  int day = 15;
  int hour = 12;
  int minute = 0;
  int second = 0;

  bool operator==(const CalendarTime&) const = default;
};

struct RealTimeClockConfiguration {
  CalendarTime time;
  bool binaryMode = false;   // register B bit 2
  bool twelveHour = false;   // register B bit 1 clear
  bool timeValid = true;     // register D bit 7
};

class RealTimeClock : public PortDevice {
 public:
  static constexpr Picoseconds kUpdatePending = 244 * kPicosecondsPerMicrosecond;
  static constexpr Picoseconds kUpdateCycle = 1984 * kPicosecondsPerMicrosecond;
  // After power-up or a divider start the first update comes half a second later.
  static constexpr Picoseconds kFirstUpdate = kPicosecondsPerSecond / 2;

  // Claims its index and data ports (0x74 and 0x71 on the default board) on
  // `bus`; register A holds 0x26 (running).
  RealTimeClock(PortBus& bus, const VirtualClock& clock, const RealTimeClockConfiguration& configuration = {},
                std::uint16_t indexPort = RTC_INDEX_PORT, std::uint16_t dataPort = RTC_DATA_PORT);

  // Writes `time` into the time, day-of-week and century registers in the form
  // register B selects now.
  void SetCalendar(const CalendarTime& time);
  // The time the registers hold, read in the form register B selects; empty when
  // a register holds a value that does not decode.
  std::optional<CalendarTime> Calendar();

  // A register as it stands, without a read's side effects (register C keeps its
  // flags, a stuck update flag keeps its count).
  std::uint8_t Register(std::uint8_t number);
  // Puts a raw byte in a register, bypassing the ports (a fault or a preset).
  // Register A's update flag and registers C and D are not stored this way.
  void SetRegister(std::uint8_t number, std::uint8_t value);

  std::uint8_t Index() const { return index_; }

  // The next update happens `delay` from now (for instance inside the 244 us
  // before it, to start in an update window).
  void ScheduleNextUpdate(Picoseconds delay);

  // Faults: register D's valid bit, steady or failing after some reads; an update
  // flag that never falls, or that reads set for the next `reads` reads of register A.
  void SetTimeValid(bool valid) { timeValid_ = valid; }
  // The valid bit reads set for the next `reads` reads of register D, then clear
  // (a backup supply that fails during the boot).
  void InvalidateTimeAfterReads(std::uint32_t reads) { validReadsLeft_ = reads; }
  void SetUpdateInProgressStuck(bool stuck) { updateStuck_ = stuck; }
  void StickUpdateInProgressForReads(std::uint32_t reads) { updateStuckReads_ = reads; }

  std::uint32_t ReadPort(std::uint16_t port, AccessWidth width) override;
  void WritePort(std::uint16_t port, AccessWidth width, std::uint32_t value) override;

 private:
  bool DividerRunning() const;
  bool Running() const;
  bool UpdateFlagUp() const;
  void CatchUp();
  void Update();
  void EncodeTime(const CalendarTime& time);
  std::optional<CalendarTime> DecodeTime() const;
  std::uint8_t ReadRegister(std::uint8_t number);
  void WriteRegister(std::uint8_t number, std::uint8_t value);

  const VirtualClock* clock_;  // a pointer, so a saved copy can be assigned back
  std::array<std::uint8_t, RTC_REGISTER_COUNT> registers_{};
  std::uint16_t indexPort_;
  std::uint8_t index_ = 0;
  Picoseconds nextUpdate_;
  std::optional<Picoseconds> lastUpdate_;
  bool timeValid_;
  std::optional<std::uint32_t> validReadsLeft_;
  bool updateStuck_ = false;
  std::uint32_t updateStuckReads_ = 0;
};

}  // namespace vorel::machine
