// The IDTR instructions of the native build's processor: the register is plain
// state of the host processor, read into and written from the caller's descriptor.
#include "Platform/HostCpu/HostProcessor.h"

using vorel::hostcpu::HostProcessor;

extern "C" {

VOID EFIAPI CpuReadIdtr(OUT IA32_DESCRIPTOR* Idtr) { *Idtr = HostProcessor::Current().idtr; }

VOID EFIAPI CpuWriteIdtr(IN CONST IA32_DESCRIPTOR* Idtr) { HostProcessor::Current().idtr = *Idtr; }

}
