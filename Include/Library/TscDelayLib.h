/** @file
  Busy-wait delays on the time-stamp counter, whose frequency is measured once
  against the ACPI power-management timer and kept in a GUID HOB.
**/
#ifndef VOREL_TSC_DELAY_LIB_H_
#define VOREL_TSC_DELAY_LIB_H_

#include "Base.h"

// The counter ticks after which the calibration gives up on a timer that does
// not advance.
constexpr UINT64 kCalibrationTickBudget = 100000000ull;

extern "C" {

UINT32 EFIAPI DelayMicroseconds (IN UINT32 Microseconds);
UINT64 EFIAPI TscFrequency (VOID);
UINT64 EFIAPI MeasureTscFrequency (VOID);
VOID   EFIAPI DelayTscTicks (IN UINT64 Ticks);
VOID   EFIAPI CalibrationStartHook (VOID);

}

#endif
