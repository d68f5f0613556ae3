/** @file
  The processor's interrupt-enable flag: reading it, setting it, and saving it
  around a sequence that must run with interrupts disabled.
**/
#include "Library/PortIoLib.h"
#include "Library/ProcessorInstructions.h"
#include "Hardware/ProcessorFlags.h"

extern "C" {

UINTN EFIAPI ReadFlagsRegister (VOID)
{
  return CpuReadFlags ();
}

BOOLEAN EFIAPI GetInterruptState (VOID)
{
  return (ReadFlagsRegister () & IA32_EFLAGS_IF) != 0 ? TRUE : FALSE;
}

VOID EFIAPI EnableInterrupts (VOID)
{
  CpuEnableInterrupts ();
}

VOID EFIAPI DisableInterrupts (VOID)
{
  CpuDisableInterrupts ();
}

BOOLEAN EFIAPI SaveInterruptFlagAndDisable (VOID)
{
  BOOLEAN  Enabled;

  Enabled = GetInterruptState ();
  DisableInterrupts ();
  return Enabled;
}

// Disables interrupts for a FALSE state even when they are already disabled.
BOOLEAN EFIAPI RestoreInterruptFlag (IN BOOLEAN Enabled)
{
  if (Enabled) {
    EnableInterrupts ();
  } else {
    DisableInterrupts ();
  }
  return Enabled;
}

}
