/** @file
  The action after a failed assertion: carry on, stop at a breakpoint, or halt
  in a loop that a debugger releases by changing its variable.
**/
#include "Hardware/CmosExtendedBank.h"
#include "Library/PortIoLib.h"
#include "Library/ProcessorInstructions.h"
#include "AssertionAction.h"

namespace {

VOID DeadLoop (VOID)
{
  volatile UINT32  Release = 0;
  while (Release == 0) {
    CpuDeadLoopPause (&Release);
  }
}

}

extern "C" VOID EFIAPI TakeAssertionAction (VOID)
{
  if (ReadAssertAction () == CMOS_ASSERT_ACTION_RETURN) {
    return;
  }

  if (ReadAssertAction () == CMOS_ASSERT_ACTION_BREAKPOINT) {
    CpuBreakpoint ();
    return;
  }

  DeadLoop ();
}
