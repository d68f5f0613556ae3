/** @file
  The processor instructions the module and the substitute firmware execute.

  This is the one seam between the code and the machine: the image implements it
  with inline assembly, the native build with a host backend that drives the
  device models. Nothing above it differs between the two.
**/
#ifndef VOREL_PROCESSOR_INSTRUCTIONS_H_
#define VOREL_PROCESSOR_INSTRUCTIONS_H_

#include "Base.h"

// Image of the interrupt descriptor table register as SIDT stores it.
typedef struct {
  UINT16  Limit;
  UINT32  Base;
} VOREL_PACKED IA32_DESCRIPTOR;

static_assert (sizeof (IA32_DESCRIPTOR) == 6, "IDTR image is 6 bytes");
static_assert (offsetof (IA32_DESCRIPTOR, Base) == 2, "IDT base at 2");

extern "C" {

UINT8  EFIAPI CpuIoRead8 (IN UINT16 Port);
VOID   EFIAPI CpuIoWrite8 (IN UINT16 Port, IN UINT8 Value);
UINT32 EFIAPI CpuIoRead32 (IN UINT16 Port);
VOID   EFIAPI CpuIoWrite32 (IN UINT16 Port, IN UINT32 Value);

VOID   EFIAPI CpuReadIdtr (OUT IA32_DESCRIPTOR *Idtr);
VOID   EFIAPI CpuWriteIdtr (IN CONST IA32_DESCRIPTOR *Idtr);

UINT64 EFIAPI CpuReadTsc (VOID);
VOID   EFIAPI CpuPause (VOID);

UINTN  EFIAPI CpuReadFlags (VOID);
VOID   EFIAPI CpuEnableInterrupts (VOID);
VOID   EFIAPI CpuDisableInterrupts (VOID);

VOID   EFIAPI CpuBreakpoint (VOID);

// One pass of a dead loop that only a debugger ends, by writing a non-zero value
// to *Release; the loop itself reads *Release from memory on every pass.
VOID   EFIAPI CpuDeadLoopPause (IN volatile UINT32 *Release);

}

#endif
