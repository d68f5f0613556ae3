/*
 * Carries out the processor instructions of the native build as plain C++ functions acting on one
 * registered HostProcessor. Constructing that object registers it and destroying it unregisters
 * it, so it must exist before any Cpu function runs. Port accesses go to its bus, time-stamp reads
 * and pauses advance its virtual clock, and the interrupt flag and counters are fields that tests
 * share with these functions. Misuse ends the process with a message.
 */
#include "Platform/HostCpu/HostProcessor.h"

#include <cstdio>
#include <cstdlib>

#include "Hardware/ProcessorFlags.h"

namespace {

// Aborts instead of returning an error, as the instruction functions have no way to report one.
[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "host processor: %s\n", why);
  std::abort();
}

}  // namespace

namespace vorel::hostcpu {

namespace {

HostProcessor* current = nullptr;

}  // namespace

HostProcessor::HostProcessor(machine::PortBus& bus, machine::VirtualClock& clock, machine::TimeStampCounter& tsc)
    : bus_(bus), clock_(clock), tsc_(tsc) {
  if (current != nullptr) {
    Fail("a second processor was created while one exists");
  }
  current = this;
}

HostProcessor::~HostProcessor() { current = nullptr; }

HostProcessor& HostProcessor::Current() {
  if (current == nullptr) {
    Fail("an instruction ran with no processor installed");
  }
  return *current;
}

}  // namespace vorel::hostcpu

using vorel::hostcpu::HostProcessor;
using vorel::machine::AccessWidth;

extern "C" {

UINT8 EFIAPI CpuIoRead8(IN UINT16 Port) {
  HostProcessor& cpu = HostProcessor::Current();
  // The bus is given the interrupt flag as it stands at the moment of the access.
  return static_cast<UINT8>(cpu.Bus().Read(Port, AccessWidth::kByte, cpu.interruptsEnabled));
}

VOID EFIAPI CpuIoWrite8(IN UINT16 Port, IN UINT8 Value) {
  HostProcessor& cpu = HostProcessor::Current();
  cpu.Bus().Write(Port, AccessWidth::kByte, Value, cpu.interruptsEnabled);
}

UINT32 EFIAPI CpuIoRead32(IN UINT16 Port) {
  HostProcessor& cpu = HostProcessor::Current();
  return cpu.Bus().Read(Port, AccessWidth::kDword, cpu.interruptsEnabled);
}

VOID EFIAPI CpuIoWrite32(IN UINT16 Port, IN UINT32 Value) {
  HostProcessor& cpu = HostProcessor::Current();
  cpu.Bus().Write(Port, AccessWidth::kDword, Value, cpu.interruptsEnabled);
}

UINT64 EFIAPI CpuReadTsc(VOID) {
  HostProcessor& cpu = HostProcessor::Current();
  // The clock advances before the counter is read, so the cost of the read is charged first.
  cpu.Clock().Advance(vorel::machine::InstructionCosts::kTscRead);
  return cpu.Tsc().Read();
}

VOID EFIAPI CpuPause(VOID) {
  HostProcessor& cpu = HostProcessor::Current();
  cpu.pauses++;
  cpu.Clock().Advance(vorel::machine::InstructionCosts::kPause);
}

UINTN EFIAPI CpuReadFlags(VOID) {
  // Only the interrupt flag is modelled; the reserved bit reads as one, as on a real IA32
  // processor.
  return IA32_EFLAGS_RESERVED_ONE | (HostProcessor::Current().interruptsEnabled ? IA32_EFLAGS_IF : 0);
}

VOID EFIAPI CpuEnableInterrupts(VOID) { HostProcessor::Current().interruptsEnabled = true; }

VOID EFIAPI CpuDisableInterrupts(VOID) { HostProcessor::Current().interruptsEnabled = false; }

VOID EFIAPI CpuBreakpoint(VOID) { HostProcessor::Current().breakpoints++; }

// Makes one pass; the loop itself is the caller's, and the handler ends it by writing through
// Release.
VOID EFIAPI CpuDeadLoopPause(IN volatile UINT32* Release) {
  HostProcessor& cpu = HostProcessor::Current();
  // Each pass also counts as a pause and moves virtual time on.
  CpuPause();
  if (!cpu.deadLoopHandler) {
    Fail("a dead loop was entered and nothing can release it");
  }
  // Incremented first, so the handler sees 1 on the first pass. The count runs on across separate
  // dead loops.
  cpu.deadLoopHandler(Release, ++cpu.deadLoopPasses);
}

}
