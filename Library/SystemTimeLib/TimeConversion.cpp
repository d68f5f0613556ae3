/** @file
  Conversion between the clock's time registers, in either data mode and hour
  format, and an EFI_TIME in decimal 24-hour form.
**/
#include "Library/SystemTimeLib.h"
#include "Library/BaseSupport.h"
#include "Hardware/RealTimeClock.h"

namespace {

// SafeBcdToDecimal's mark of an invalid digit pair; never a valid result.
constexpr UINT8  kInvalidDigitPair = 0xFF;
constexpr UINT8  kBcdLimit         = 0xA0;
constexpr UINT8  kBcdUnitsMask     = 0x0F;
constexpr UINT8  kBcdDigitLimit    = 0x0A;
constexpr UINT16 kYearsPerCentury  = 100;
constexpr UINT8  kNoon             = 12;

BOOLEAN
IsBinaryMode (
  IN UINT8  RegisterB
  )
{
  return (RegisterB & RTC_B_BINARY) != 0 ? TRUE : FALSE;
}

BOOLEAN
IsTwelveHourFormat (
  IN UINT8  RegisterB
  )
{
  return (RegisterB & RTC_B_24_HOUR) == 0 ? TRUE : FALSE;
}

}

extern "C" {

UINT8 EFIAPI SafeBcdToDecimal (IN UINT8 Value)
{
  if ((Value >= kBcdLimit) || ((Value & kBcdUnitsMask) >= kBcdDigitLimit)) {
    return kInvalidDigitPair;
  }
  return BcdToDecimal (Value);
}

EFI_STATUS EFIAPI RtcFieldsToEfiTime (IN OUT EFI_TIME *Time, IN UINT8 Century, IN UINT8 RegisterB)
{
  BOOLEAN  Pm;
  UINT8    CenturyValue;

  // The pm flag is dropped in every hour format.
  Pm          = (Time->Hour & RTC_HOURS_PM) != 0 ? TRUE : FALSE;
  Time->Hour &= RTC_HOURS_VALUE_MASK;

  if (!IsBinaryMode (RegisterB)) {
    Time->Year   = SafeBcdToDecimal ((UINT8)Time->Year);
    Time->Month  = SafeBcdToDecimal (Time->Month);
    Time->Day    = SafeBcdToDecimal (Time->Day);
    Time->Hour   = SafeBcdToDecimal (Time->Hour);
    Time->Minute = SafeBcdToDecimal (Time->Minute);
    Time->Second = SafeBcdToDecimal (Time->Second);
  }

  // The century register is BCD whatever the data mode.
  CenturyValue = SafeBcdToDecimal (Century);

  // In binary mode this also rejects a raw register value of 255.
  if ((Time->Year == kInvalidDigitPair) || (Time->Month == kInvalidDigitPair) || (Time->Day == kInvalidDigitPair) ||
      (Time->Hour == kInvalidDigitPair) || (Time->Minute == kInvalidDigitPair) || (Time->Second == kInvalidDigitPair) ||
      (CenturyValue == kInvalidDigitPair))
  {
    return EFI_INVALID_PARAMETER;
  }

  Time->Year = (UINT16)(CenturyValue * kYearsPerCentury + Time->Year);

  if (IsTwelveHourFormat (RegisterB)) {
    if (Pm && (Time->Hour < kNoon)) {
      Time->Hour = (UINT8)(Time->Hour + kNoon);
    } else if (!Pm && (Time->Hour == kNoon)) {
      Time->Hour = 0;
    }
  }

  Time->Nanosecond = 0;
  return EFI_SUCCESS;
}

VOID EFIAPI EfiTimeToRtcFields (IN OUT EFI_TIME *Time, IN UINT8 RegisterB, OUT UINT8 *Century)
{
  BOOLEAN  Pm;

  Pm = TRUE;
  if (IsTwelveHourFormat (RegisterB)) {
    // 12 stays 12 with pm; 0 becomes 12 without.
    Pm = (Time->Hour >= kNoon) ? TRUE : FALSE;
    if (Time->Hour > kNoon) {
      Time->Hour = (UINT8)(Time->Hour - kNoon);
    } else if (Time->Hour == 0) {
      Time->Hour = kNoon;
    }
  }

  *Century   = DecimalToBcd ((UINT8)(Time->Year / kYearsPerCentury));
  Time->Year = (UINT16)(Time->Year % kYearsPerCentury);

  if (!IsBinaryMode (RegisterB)) {
    Time->Year   = DecimalToBcd ((UINT8)Time->Year);
    Time->Month  = DecimalToBcd (Time->Month);
    Time->Day    = DecimalToBcd (Time->Day);
    Time->Hour   = DecimalToBcd (Time->Hour);
    Time->Minute = DecimalToBcd (Time->Minute);
    Time->Second = DecimalToBcd (Time->Second);
  }

  if (IsTwelveHourFormat (RegisterB) && Pm) {
    Time->Hour |= RTC_HOURS_PM;
  }
}

}
