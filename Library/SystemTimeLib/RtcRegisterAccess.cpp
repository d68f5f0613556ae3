/** @file
  Single clock register reads and writes through the index and data ports.
**/
#include "Library/SystemTimeLib.h"
#include "Library/PortIoLib.h"
#include "Hardware/RealTimeClock.h"
#include "SystemTimeInternal.h"

namespace {

// The index port keeps bit 7; every access selects its register anew.
VOID
SelectRtcRegister (
  IN UINT8  RegisterNumber
  )
{
  PortWrite8 (RTC_INDEX_PORT, (UINT8)((PortRead8 (RTC_INDEX_PORT) & RTC_INDEX_KEPT_BIT) | RegisterNumber));
}

}

extern "C" {

UINT8 EFIAPI ReadRtcRegister (IN UINT8 RegisterNumber)
{
  SelectRtcRegister (RegisterNumber);
  return PortRead8 (RTC_DATA_PORT);
}

VOID EFIAPI WriteRtcRegister (IN UINT8 RegisterNumber, IN UINT8 Value)
{
  SelectRtcRegister (RegisterNumber);
  PortWrite8 (RTC_DATA_PORT, Value);
}

VOID EFIAPI ReadRtcTimeRegisters (OUT EFI_TIME *Time, OUT UINT8 *Century)
{
  Time->Second = ReadRtcRegister (RTC_SECONDS);
  Time->Minute = ReadRtcRegister (RTC_MINUTES);
  Time->Hour   = ReadRtcRegister (RTC_HOURS);
  Time->Day    = ReadRtcRegister (RTC_DAY_OF_MONTH);
  Time->Month  = ReadRtcRegister (RTC_MONTH);
  Time->Year   = ReadRtcRegister (RTC_YEAR);
  *Century     = ReadRtcRegister (RTC_CENTURY);
}

}
