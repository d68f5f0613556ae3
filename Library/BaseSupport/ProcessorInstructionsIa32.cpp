/** @file
  The processor instructions of the image, as IA32 inline assembly.
**/
#include "Library/ProcessorInstructions.h"

extern "C" {

UINT8 EFIAPI CpuIoRead8 (IN UINT16 Port)
{
  UINT8 Value;
  __asm__ __volatile__ ("inb %w1, %b0" : "=a" (Value) : "Nd" (Port));
  return Value;
}

VOID EFIAPI CpuIoWrite8 (IN UINT16 Port, IN UINT8 Value)
{
  __asm__ __volatile__ ("outb %b0, %w1" : : "a" (Value), "Nd" (Port));
}

UINT32 EFIAPI CpuIoRead32 (IN UINT16 Port)
{
  UINT32 Value;
  __asm__ __volatile__ ("inl %w1, %0" : "=a" (Value) : "Nd" (Port));
  return Value;
}

VOID EFIAPI CpuIoWrite32 (IN UINT16 Port, IN UINT32 Value)
{
  __asm__ __volatile__ ("outl %0, %w1" : : "a" (Value), "Nd" (Port));
}

VOID EFIAPI CpuReadIdtr (OUT IA32_DESCRIPTOR *Idtr)
{
  __asm__ __volatile__ ("sidt %0" : "=m" (*Idtr));
}

VOID EFIAPI CpuWriteIdtr (IN CONST IA32_DESCRIPTOR *Idtr)
{
  __asm__ __volatile__ ("lidt %0" : : "m" (*Idtr));
}

// The time-stamp and pause instructions stay in their own functions, so that
// each has one site in the image where an emulator hooks it.
__attribute__ ((noinline)) UINT64 EFIAPI CpuReadTsc (VOID)
{
  UINT64 Value;
  __asm__ __volatile__ ("rdtsc" : "=A" (Value));
  return Value;
}

__attribute__ ((noinline)) VOID EFIAPI CpuPause (VOID)
{
  __asm__ __volatile__ ("pause" : : : "memory");
}

UINTN EFIAPI CpuReadFlags (VOID)
{
  UINTN Flags;
  __asm__ __volatile__ ("pushfl\n\tpopl %0" : "=r" (Flags));
  return Flags;
}

VOID EFIAPI CpuEnableInterrupts (VOID)
{
  __asm__ __volatile__ ("sti" : : : "memory");
}

VOID EFIAPI CpuDisableInterrupts (VOID)
{
  __asm__ __volatile__ ("cli" : : : "memory");
}

VOID EFIAPI CpuBreakpoint (VOID)
{
  __asm__ __volatile__ ("int $3" : : : "memory");
}

// Always a real call, also when the module is optimised across its files: an
// emulator tells each pass of the dead loop by this entry and its argument.
// Written whole in assembly: the compiler treats Release as read by it, so every
// caller hands it over on the stack, where the emulator reads it.
__attribute__ ((naked, noinline)) VOID EFIAPI CpuDeadLoopPause (IN volatile UINT32 *Release)
{
  __asm__ __volatile__ ("pause\n\tret");
}

}
