/** @file
  The library's start-up: the clock's control registers programmed, and its time
  written back in BCD 24-hour form, or a default date when it held none.
**/
#include "Library/SystemTimeLib.h"
#include "Library/MemoryOps.h"
#include "BuildSettings.h"
#include "Hardware/RealTimeClock.h"
#include "SystemTimeInternal.h"

namespace {

// 2001-01-01 00:00:00, written when the clock holds no valid time.
constexpr UINT16 kDefaultYear  = 2001;
constexpr UINT8  kDefaultMonth = 1;
constexpr UINT8  kDefaultDay   = 1;

VOID
SetDefaultTime (
  OUT EFI_TIME  *Time
  )
{
  ZeroMem (Time, sizeof (*Time));
  Time->Year     = kDefaultYear;
  Time->Month    = kDefaultMonth;
  Time->Day      = kDefaultDay;
  Time->TimeZone = EFI_UNSPECIFIED_TIMEZONE;
}

}

extern "C" EFI_STATUS EFIAPI SystemTimeLibConstructor (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  EFI_STATUS  Status;
  EFI_TIME    Time;
  UINT8       RegisterB;
  UINT8       Century;

  (VOID)FileHandle;
  (VOID)PeiServices;

  WriteRtcRegister (RTC_REGISTER_A, RTC_A_DIVIDER_32768_HZ | RTC_A_RATE_1024_HZ);
  RegisterB = ReadRtcRegister (RTC_REGISTER_B);
  (VOID)ReadRtcRegister (RTC_REGISTER_C);
  WriteRtcRegister (RTC_REGISTER_D, 0);

  Status = WaitForRtcUpdateEnd (PcdRealTimeClockUpdateTimeout);
  if (EFI_ERROR (Status)) {
    TimeZoneRecord.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
    TimeZoneRecord.Daylight = 0;
    return EFI_DEVICE_ERROR;
  }

  ZeroMem (&Time, sizeof (Time));
  ReadRtcTimeRegisters (&Time, &Century);
  // BCD data and 24-hour format from now on; the alarm interrupt enable as it was.
  WriteRtcRegister (RTC_REGISTER_B, (UINT8)((RegisterB & RTC_B_ALARM_INTERRUPT) | RTC_B_24_HOUR));

  Time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  Time.Daylight = 0;
  // The registers were read under the register B of before the rewrite.
  Status = RtcFieldsToEfiTime (&Time, Century, RegisterB);
  if (!EFI_ERROR (Status)) {
    Status = ValidateEfiTime (&Time);
  }
  if (EFI_ERROR (Status)) {
    SetDefaultTime (&Time);
  }

  Status = SetTime (&Time, &TimeZoneRecord);
  return EFI_ERROR (Status) ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}
