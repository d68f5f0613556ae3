/** @file
  The wait for the clock to leave its once-a-second update cycle.
**/
#include "Library/SystemTimeLib.h"
#include "Library/TscDelayLib.h"
#include "Hardware/RealTimeClock.h"

namespace {

// Register A is polled every 10 microseconds.
constexpr UINT32 kPollMicroseconds = 10;

BOOLEAN
RtcTimeIsValid (
  VOID
  )
{
  return (ReadRtcRegister (RTC_REGISTER_D) & RTC_D_VALID_RAM_AND_TIME) != 0 ? TRUE : FALSE;
}

}

extern "C" {

// Fails once the poll budget is spent, even when the last read of register A
// found the update over.
EFI_STATUS EFIAPI WaitForRtcUpdateEnd (IN UINT32 Timeout)
{
  UINT32  Count;
  UINT8   RegisterA;

  if (!RtcTimeIsValid ()) {
    return EFI_DEVICE_ERROR;
  }

  Count     = Timeout / kPollMicroseconds + 1;
  RegisterA = ReadRtcRegister (RTC_REGISTER_A);
  while ((RegisterA & RTC_A_UPDATE_IN_PROGRESS) != 0) {
    if (Count == 0) {
      break;
    }
    DelayMicroseconds (kPollMicroseconds);
    Count--;
    RegisterA = ReadRtcRegister (RTC_REGISTER_A);
  }

  if (!RtcTimeIsValid () || (Count == 0)) {
    return EFI_DEVICE_ERROR;
  }
  return EFI_SUCCESS;
}

}
