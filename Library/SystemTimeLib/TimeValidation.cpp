/** @file
  The ranges an EFI_TIME must keep, and the Gregorian calendar they rest on.
**/
#include "Library/SystemTimeLib.h"
#include "Library/DiagnosticRecordsLib.h"

namespace {

constexpr UINT16 kFirstYear              = 1900;
constexpr UINT16 kLastYear               = 9999;
constexpr UINT8  kFirstMonth             = 1;
constexpr UINT8  kLastMonth              = 12;
constexpr UINT8  kFebruary               = 2;
constexpr UINT8  kLastDayOfCommonFebruary = 28;
constexpr UINT8  kLastHour               = 23;
constexpr UINT8  kLastMinute             = 59;
constexpr UINT8  kLastSecond             = 59;
constexpr UINT32 kLastNanosecond         = 999999999;
// A day's worth of minutes in either direction; ValidateEfiTime accepts both ends, so -1440 and
// 1440 pass and 1441 does not.
constexpr INT16  kTimeZoneLimitMinutes   = 1440;
constexpr UINT8  kDaylightFlags          = EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT;

// Days of each month, January first; February at its leap-year length.
constexpr UINT8 kDaysInMonth[kLastMonth] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

constexpr UINT16 kLeapCycle      = 4;
constexpr UINT16 kCenturyCycle   = 100;
constexpr UINT16 kGregorianCycle = 400;

}

extern "C" {

// A year divisible by 100 is leap just when 400 divides it too: 2023 stops at the first test, 2024
// passes at the second, and 1900 and 2000 reach the last, which gives FALSE and TRUE.
BOOLEAN EFIAPI YearIsLeap (IN EFI_TIME *Time)
{
  if ((Time->Year % kLeapCycle) != 0) {
    return FALSE;
  }
  if ((Time->Year % kCenturyCycle) != 0) {
    return TRUE;
  }
  return (Time->Year % kGregorianCycle) == 0 ? TRUE : FALSE;
}

// A month outside 1..12 is not a month: after the assertion it has no day.
BOOLEAN EFIAPI IsDayInMonth (IN EFI_TIME *Time)
{
  ASSERT (Time->Month >= kFirstMonth, "Time->Month >=1");
  ASSERT (Time->Month <= kLastMonth, "Time->Month <=12");
  if ((Time->Month < kFirstMonth) || (Time->Month > kLastMonth)) {
    return FALSE;
  }

  // The table index is the month less one, so the month check above has to come first or the read
  // would leave the array.
  if ((Time->Day < 1) || (Time->Day > kDaysInMonth[Time->Month - kFirstMonth])) {
    return FALSE;
  }
  // The table lets February 29 through in any year: for 2023 the year is not leap and 29 exceeds
  // 28, so the day is refused here.
  if (Time->Month == kFebruary) {
    return (YearIsLeap (Time) || (Time->Day <= kLastDayOfCommonFebruary)) ? TRUE : FALSE;
  }
  return TRUE;
}

EFI_STATUS EFIAPI ValidateEfiTime (IN EFI_TIME *Time)
{
  if ((Time->Year < kFirstYear) || (Time->Year > kLastYear)) {
    return EFI_INVALID_PARAMETER;
  }
  // Testing the month before the call keeps a bad month from a caller's data out of IsDayInMonth's
  // assertions; it is returned as an error instead.
  if ((Time->Month < kFirstMonth) || (Time->Month > kLastMonth)) {
    return EFI_INVALID_PARAMETER;
  }
  if (!IsDayInMonth (Time)) {
    return EFI_INVALID_PARAMETER;
  }
  if ((Time->Hour > kLastHour) || (Time->Minute > kLastMinute) || (Time->Second > kLastSecond)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Time->Nanosecond > kLastNanosecond) {
    return EFI_INVALID_PARAMETER;
  }
  // The unspecified marker lies outside the range, so it is let through before the limits are
  // applied.
  if ((Time->TimeZone != EFI_UNSPECIFIED_TIMEZONE) &&
      ((Time->TimeZone < -kTimeZoneLimitMinutes) || (Time->TimeZone > kTimeZoneLimitMinutes)))
  {
    return EFI_INVALID_PARAMETER;
  }
  if ((Time->Daylight & (UINT8)~kDaylightFlags) != 0) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

}
