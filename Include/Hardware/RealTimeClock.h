/** @file
  The CMOS real-time clock (MC146818-compatible register set): its ports, the
  numbers of its registers and the bits of the control registers. Read by the
  module's system-time library and by the clock model alike.

  Self-contained on <stdint.h> and the board's settings: the 64-bit device
  models include it too.
**/
#ifndef VOREL_HARDWARE_REAL_TIME_CLOCK_H_
#define VOREL_HARDWARE_REAL_TIME_CLOCK_H_

#include <stdint.h>

#include "BoardSettings.h"

// The index port keeps bit 7 apart from the register number it selects; the
// board decides where both ports are.
inline constexpr uint16_t RTC_INDEX_PORT = BoardClockIndexPort;
inline constexpr uint16_t RTC_DATA_PORT  = BoardClockDataPort;
inline constexpr uint8_t  RTC_INDEX_KEPT_BIT      = 0x80;
inline constexpr uint8_t  RTC_INDEX_REGISTER_MASK = 0x7F;

// Registers of the clock's 128-byte space.
inline constexpr uint8_t RTC_SECONDS        = 0x00;
inline constexpr uint8_t RTC_SECONDS_ALARM  = 0x01;
inline constexpr uint8_t RTC_MINUTES        = 0x02;
inline constexpr uint8_t RTC_MINUTES_ALARM  = 0x03;
inline constexpr uint8_t RTC_HOURS          = 0x04;
inline constexpr uint8_t RTC_HOURS_ALARM    = 0x05;
inline constexpr uint8_t RTC_DAY_OF_WEEK    = 0x06;
inline constexpr uint8_t RTC_DAY_OF_MONTH   = 0x07;
inline constexpr uint8_t RTC_MONTH          = 0x08;
inline constexpr uint8_t RTC_YEAR           = 0x09;
inline constexpr uint8_t RTC_REGISTER_A     = 0x0A;
inline constexpr uint8_t RTC_REGISTER_B     = 0x0B;
inline constexpr uint8_t RTC_REGISTER_C     = 0x0C;
inline constexpr uint8_t RTC_REGISTER_D     = 0x0D;
// The century, in BCD whatever the data mode.
inline constexpr uint8_t RTC_CENTURY        = 0x32;
inline constexpr unsigned RTC_REGISTER_COUNT = 128;

// Hours register: bit 7 is the pm flag in 12-hour format.
inline constexpr uint8_t RTC_HOURS_PM         = 0x80;
inline constexpr uint8_t RTC_HOURS_VALUE_MASK = 0x7F;

// An alarm register with its two top bits set matches every value.
inline constexpr uint8_t RTC_ALARM_DONT_CARE = 0xC0;

// Register A.
inline constexpr uint8_t RTC_A_UPDATE_IN_PROGRESS = 0x80;
inline constexpr uint8_t RTC_A_DIVIDER_MASK       = 0x70;
inline constexpr uint8_t RTC_A_RATE_MASK          = 0x0F;
inline constexpr unsigned RTC_A_DIVIDER_SHIFT     = 4;
// Divider 2 selects the 32.768 kHz time base, the only one on which the clock runs.
inline constexpr uint8_t RTC_A_DIVIDER_32768_HZ   = 2 << RTC_A_DIVIDER_SHIFT;
inline constexpr uint8_t RTC_A_RATE_1024_HZ       = 0x06;

// Register B.
inline constexpr uint8_t RTC_B_SET                  = 0x80;  // updates halted, time may be written
inline constexpr uint8_t RTC_B_PERIODIC_INTERRUPT   = 0x40;
inline constexpr uint8_t RTC_B_ALARM_INTERRUPT      = 0x20;
inline constexpr uint8_t RTC_B_UPDATE_INTERRUPT     = 0x10;
inline constexpr uint8_t RTC_B_SQUARE_WAVE          = 0x08;
inline constexpr uint8_t RTC_B_BINARY               = 0x04;  // clear: BCD data
inline constexpr uint8_t RTC_B_24_HOUR              = 0x02;  // clear: 12-hour format
inline constexpr uint8_t RTC_B_DAYLIGHT_SAVING      = 0x01;

// Register C: flags that a read returns and clears.
inline constexpr uint8_t RTC_C_INTERRUPT_REQUEST    = 0x80;
inline constexpr uint8_t RTC_C_PERIODIC_FLAG        = 0x40;
inline constexpr uint8_t RTC_C_ALARM_FLAG           = 0x20;
inline constexpr uint8_t RTC_C_UPDATE_ENDED_FLAG    = 0x10;

// Register D.
inline constexpr uint8_t RTC_D_VALID_RAM_AND_TIME   = 0x80;

static_assert ((RTC_A_DIVIDER_MASK | RTC_A_RATE_MASK | RTC_A_UPDATE_IN_PROGRESS) == 0xFF,
               "register A is the update flag, the divider and the rate");
static_assert ((RTC_INDEX_KEPT_BIT | RTC_INDEX_REGISTER_MASK) == 0xFF, "the index port is bit 7 and a register number");
static_assert (RTC_CENTURY < RTC_REGISTER_COUNT, "the century register lies in the clock's space");

#endif
