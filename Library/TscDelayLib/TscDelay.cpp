/** @file
  Busy-wait delays on the time-stamp counter.
**/
#include "Library/TscDelayLib.h"
#include "Library/BaseSupport.h"
#include "Library/ProcessorInstructions.h"

namespace {

constexpr UINT32 kMicrosecondsPerSecond = 1000000;

}

extern "C" {

// Ends at the first counter read strictly past the target; no wrap is handled.
VOID EFIAPI DelayTscTicks (IN UINT64 Ticks)
{
  UINT64  Target;

  Target = CpuReadTsc () + Ticks;
  while (CpuReadTsc () <= Target) {
    CpuPause ();
  }
}

UINT32 EFIAPI DelayMicroseconds (IN UINT32 Microseconds)
{
  UINT64  Ticks;

  Ticks = DivU64x32Remainder (MultU64x32 (TscFrequency (), Microseconds), kMicrosecondsPerSecond, NULL);
  DelayTscTicks (Ticks);
  return Microseconds;
}

}
