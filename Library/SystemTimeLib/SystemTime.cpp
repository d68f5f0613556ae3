/** @file
  Reading and setting the system time, with the time zone and daylight flags
  that the clock does not keep.
**/
#include "Library/SystemTimeLib.h"
#include "Library/MemoryOps.h"
#include "BuildSettings.h"
#include "Hardware/RealTimeClock.h"
#include "SystemTimeInternal.h"

namespace {

// One count per second, 50 parts per million (in units of 1E-6 ppm), not reset to zero.
constexpr UINT32 kClockResolution = 1;
constexpr UINT32 kClockAccuracy   = 50000000;

}

extern "C" {

TIME_ZONE_RECORD TimeZoneRecord;

EFI_STATUS EFIAPI GetTimeFromRtc (OUT EFI_TIME *Time, OUT EFI_TIME_CAPABILITIES *Capabilities OPTIONAL, IN TIME_ZONE_RECORD *Record)
{
  EFI_STATUS  Status;
  UINT8       RegisterB;
  UINT8       Century;

  if (Time == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Status = WaitForRtcUpdateEnd (PcdRealTimeClockUpdateTimeout);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  RegisterB = ReadRtcRegister (RTC_REGISTER_B);
  ReadRtcTimeRegisters (Time, &Century);
  Time->TimeZone = Record->TimeZone;
  Time->Daylight = Record->Daylight;

  if (EFI_ERROR (RtcFieldsToEfiTime (Time, Century, RegisterB))) {
    return EFI_DEVICE_ERROR;
  }
  if (EFI_ERROR (ValidateEfiTime (Time))) {
    return EFI_DEVICE_ERROR;
  }

  if (Capabilities != NULL) {
    Capabilities->Resolution = kClockResolution;
    Capabilities->Accuracy   = kClockAccuracy;
    Capabilities->SetsToZero = FALSE;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetTime (OUT EFI_TIME *Time, OUT EFI_TIME_CAPABILITIES *Capabilities OPTIONAL)
{
  return GetTimeFromRtc (Time, Capabilities, &TimeZoneRecord);
}

// The time registers are written in the data mode and hour format register B
// holds, with the clock's updates halted by the SET bit meanwhile.
EFI_STATUS EFIAPI SetTime (IN EFI_TIME *Time, IN OUT TIME_ZONE_RECORD *Record)
{
  EFI_STATUS  Status;
  EFI_TIME    Registers;
  UINT8       RegisterB;
  UINT8       Century;

  if (Time == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  Status = ValidateEfiTime (Time);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  CopyMem (&Registers, Time, sizeof (Registers));
  Status = WaitForRtcUpdateEnd (PcdRealTimeClockUpdateTimeout);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  RegisterB = (UINT8)(ReadRtcRegister (RTC_REGISTER_B) | RTC_B_SET);
  WriteRtcRegister (RTC_REGISTER_B, RegisterB);

  EfiTimeToRtcFields (&Registers, RegisterB, &Century);
  WriteRtcRegister (RTC_SECONDS, Registers.Second);
  WriteRtcRegister (RTC_MINUTES, Registers.Minute);
  WriteRtcRegister (RTC_HOURS, Registers.Hour);
  WriteRtcRegister (RTC_DAY_OF_MONTH, Registers.Day);
  WriteRtcRegister (RTC_MONTH, Registers.Month);
  WriteRtcRegister (RTC_YEAR, (UINT8)Registers.Year);
  WriteRtcRegister (RTC_CENTURY, Century);

  WriteRtcRegister (RTC_REGISTER_B, (UINT8)(RegisterB & (UINT8)~RTC_B_SET));

  Record->TimeZone = Time->TimeZone;
  Record->Daylight = Time->Daylight;
  return EFI_SUCCESS;
}

}
