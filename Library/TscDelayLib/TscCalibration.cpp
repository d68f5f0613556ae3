/** @file
  The time-stamp counter's frequency: taken from its GUID HOB, or measured once
  against the ACPI power-management timer and kept in a new HOB.
**/
#include "Library/TscDelayLib.h"
#include "Library/BaseSupport.h"
#include "Library/HobAccess.h"
#include "Library/PortIoLib.h"
#include "Library/ProcessorInstructions.h"
#include "BuildSettings.h"
#include "Guid/ModuleGuids.h"
#include "Hardware/AcpiPmTimer.h"

namespace {

// Ticks per millisecond times 1000 is ticks per second.
constexpr UINT32 kMillisecondsPerSecond = 1000;

// A timer that never advances must not hold the boot: the wait gives up after
// 10 ms of a 10 GHz counter, far beyond the one millisecond that the measurement
// takes at any plausible rate, and the counter is then taken to run at that
// highest plausible rate, so that every delay lasts at least as long as asked.
constexpr UINT64 kHighestPlausibleFrequency = 10000000000ull;
static_assert (kCalibrationTickBudget == kHighestPlausibleFrequency / 100, "the wait's budget is 10 ms at that rate");

static_assert (PcdAcpiPmTimerWidth >= 2 && PcdAcpiPmTimerWidth <= 32, "the timer width leaves a sign bit");

}

extern "C" {

VOID EFIAPI CalibrationStartHook (VOID)
{
}

// The wait works modulo 2^width: bit (width - 1) of Start + 3579 - now is set once
// the timer is past the interval, across a wrap too.
UINT64 EFIAPI MeasureTscFrequency (VOID)
{
  UINT16  Port;
  UINT32  Start;
  UINT32  SignBit;
  UINT64  StartTicks;
  UINT64  EndTicks;

  CalibrationStartHook ();
  Port       = (UINT16)(PcdAcpiIoPortBaseAddress + ACPI_PM_TIMER_OFFSET);
  SignBit    = (UINT32)1 << (PcdAcpiPmTimerWidth - 1);
  Start      = PortRead32 (Port);
  StartTicks = CpuReadTsc ();

  while (((Start + ACPI_PM_TIMER_TICKS_PER_MILLISECOND - PortRead32 (Port)) & SignBit) == 0) {
    if (CpuReadTsc () - StartTicks > kCalibrationTickBudget) {
      return kHighestPlausibleFrequency;
    }
    CpuPause ();
  }

  EndTicks = CpuReadTsc ();
  return MultU64x32 (EndTicks - StartTicks, kMillisecondsPerSecond);
}

UINT64 EFIAPI TscFrequency (VOID)
{
  EFI_HOB_GUID_TYPE  *Hob;
  UINT64             Frequency;

  Hob = (EFI_HOB_GUID_TYPE *)FindGuidHob (&gTscFrequencyHobGuid);
  if (Hob != NULL) {
    return ReadUnaligned64 (Hob + 1);
  }

  Frequency = MeasureTscFrequency ();
  (VOID)AddGuidDataHob (&gTscFrequencyHobGuid, &Frequency, sizeof (Frequency));
  return Frequency;
}

}
