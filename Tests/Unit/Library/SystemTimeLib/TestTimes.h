// The EFI_TIME values the clock library's tests start from: the six calendar
// fields over a known byte in the rest of the structure.
#pragma once

#include <cstdint>
#include <cstring>

#include "Uefi/EfiTime.h"

namespace vorel::test {

// The six calendar fields, every other byte of the structure `rest`.
inline EFI_TIME TimeOverBytes(std::uint8_t rest, UINT16 year, UINT8 month, UINT8 day, UINT8 hour, UINT8 minute,
                              UINT8 second) {
  EFI_TIME time;
  std::memset(&time, rest, sizeof time);
  time.Year = year;
  time.Month = month;
  time.Day = day;
  time.Hour = hour;
  time.Minute = minute;
  time.Second = second;
  return time;
}

// The rest of a raw time: a write to a field that must stay alone shows.
inline constexpr std::uint8_t kRawTimePattern = 0xA5;

// Raw register values as GetTime gathers them, over the pattern.
inline EFI_TIME RawTime(UINT8 year, UINT8 month, UINT8 day, UINT8 hour, UINT8 minute, UINT8 second) {
  return TimeOverBytes(kRawTimePattern, year, month, day, hour, minute, second);
}

// A calendar time with no time zone, the rest zero.
inline EFI_TIME MakeTime(UINT16 year, UINT8 month, UINT8 day, UINT8 hour, UINT8 minute, UINT8 second) {
  EFI_TIME time = TimeOverBytes(0, year, month, day, hour, minute, second);
  time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return time;
}

}  // namespace vorel::test
