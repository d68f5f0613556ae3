#include "Platform/Emulator/Ia32Emulator.h"

#include "Platform/Emulator/FaultDetails.h"
#include "Platform/Emulator/GuestLayout.h"

namespace vorel::emulator {

namespace {

constexpr std::uint32_t kBreakpointVector = 3;

}  // namespace

std::uint32_t Ia32Emulator::InstructionAtEip() const {
  std::uint32_t eip = 0;
  if (!engine_.TryRegister(UC_X86_REG_EIP, eip)) {
    eip = currentInstruction_;
  }
  const TranslatedBlock* block = counting_.Current();
  if (block != nullptr && eip == block->end) {
    return block->instructions.back().address;
  }
  return eip;
}

void Ia32Emulator::AdvanceToNextPortInstruction() {
  if (const auto next = counting_.NextPortInstruction()) {
    currentInstruction_ = *next;
  }
}

bool Ia32Emulator::OutlivesStage() {
  if (const auto outlived = bounds_.StageOutlived(counting_.Instructions(), clock_.Now())) {
    RecordFault(FaultKind::kRunaway, *outlived, currentInstruction_);
    return true;
  }
  return false;
}

void Ia32Emulator::NoteFault(FaultKind kind, const std::string& detail, std::uint32_t address) {
  if (fault_) {
    return;  // the first fault is the one that matters
  }
  counting_.CountUpTo(address, true);
  GuestFault fault;
  fault.kind = kind;
  fault.detail = detail;
  fault.location = Locate(address);
  fault.instruction = InstructionAt(address);
  fault.registers = ReadRegisters();
  // Unicorn does not keep EIP exact inside hooks; the hooked instruction is.
  fault.registers.eip = address;
  fault_ = std::move(fault);
  if (faultObserver_) {
    faultObserver_(*fault_);
  }
}

void Ia32Emulator::RecordFault(FaultKind kind, const std::string& detail, std::uint32_t address) {
  const bool first = !fault_;
  NoteFault(kind, detail, address);
  if (first) {
    StopAtReturnTrap();
  }
}

// uc_emu_stop alone lets the rest of the translation block run, and a write of
// EIP cancels a pending stop; sending EIP to the return trap, where every call
// ends, stops before anything else executes. Called from hooks, where nothing
// may throw: what Unicorn refuses is named in the fault's detail. A refused
// stop alone changes nothing: EIP names the return trap, where the run ends
// all the same.
void Ia32Emulator::StopAtReturnTrap() {
  const bool moved = engine_.TrySetRegister(UC_X86_REG_EIP, kReturnTrapAddress);
  const uc_err status = engine_.Stop();
  if (fault_ && !moved) {
    fault_->detail += " (EIP could not be sent to the return trap)";
  }
  if (fault_ && status != UC_ERR_OK) {
    fault_->detail += std::string(" (uc_emu_stop: ") + uc_strerror(status) + ")";
  }
}

void Ia32Emulator::RecordHostError(const std::exception& error) {
  RecordFault(FaultKind::kHostError, error.what(), currentInstruction_);
}

void Ia32Emulator::OnDeadLoopPass() {
  const std::uint32_t esp = engine_.Register(UC_X86_REG_ESP);
  const CodeLocation caller = Locate(engine_.Read32(esp));
  const std::uint32_t releaseAddress = engine_.Read32(esp + sizeof(std::uint32_t));
  counting_.Processor().deadLoopPasses++;
  const auto [pass, decision] = deadLoops_.Pass(caller, releaseAddress);
  if (decision == DeadLoopDecision::kRelease) {
    engine_.Write32(pass.releaseAddress, 1);
    deadLoops_.MarkReleased();
  } else if (decision == DeadLoopDecision::kStop) {
    RecordFault(FaultKind::kDeadLoop,
                "dead loop at " + pass.caller.Describe() + ", release variable at " + Hex32(pass.releaseAddress) +
                    ", not released after " + std::to_string(pass.pass) + " pass(es)",
                currentInstruction_);
  }
}

void Ia32Emulator::OnNeverAccessed(uc_engine*, uc_mem_type, std::uint64_t, int, std::int64_t, void*) {}

void Ia32Emulator::OnBlock(uc_engine*, std::uint64_t address, std::uint32_t size, void* self) {
  auto* emulator = static_cast<Ia32Emulator*>(self);
  if (emulator->spin_.Probing()) {
    emulator->spin_.ProbeBlock(static_cast<std::uint32_t>(address), size);
    return;
  }
  if (emulator->fault_) {
    emulator->spin_.BreakPass();
    // A fault raised inside a port or device callback lets the translation
    // block go on; the next block is where it stops.
    emulator->StopAtReturnTrap();
    return;
  }
  const auto start = static_cast<std::uint32_t>(address);
  const TranslatedBlock* block = nullptr;
  try {
    block = &emulator->blocks_.Translated(start, size);
  } catch (const std::exception& error) {
    emulator->RecordHostError(error);
    return;
  }
  BlockCounter& counting = emulator->counting_;
  counting.Enter(*block);
  if (block->blockCounter != nullptr && *block->blockCounter != UINT8_MAX) {
    ++*block->blockCounter;
  }
  emulator->currentInstruction_ = start;
  if (emulator->bounds_.RunningTail()) {
    emulator->spin_.BreakPass();
    return;  // counted when the tail has run
  }
  if (emulator->OutlivesStage()) {
    return;
  }
  const std::uint64_t length = block->instructions.size();
  const std::uint64_t left = emulator->bounds_.Left(counting.Instructions());
  if (length > left) {
    if (left == 0) {
      counting.Count(*block, length);
      emulator->RecordFault(FaultKind::kRunaway, emulator->bounds_.BudgetExhausted(), start);
      return;
    }
    // Stop before the block runs; Call runs its first `left` instructions alone.
    emulator->spin_.BreakPass();
    emulator->bounds_.StopAtBudget({start, size, left});
    emulator->StopAtReturnTrap();
    return;
  }
  counting.Count(*block, length);
  emulator->spin_.NoteBlock(block);
}

void Ia32Emulator::OnAddress(uc_engine*, std::uint64_t address, std::uint32_t, void* hook) {
  auto* addressHook = static_cast<AddressHook*>(hook);
  Ia32Emulator* emulator = addressHook->emulator;
  if (emulator->spin_.Probing()) {
    emulator->spin_.ProbeAddress(static_cast<std::uint32_t>(address));
    return;
  }
  if (emulator->fault_) {
    return;
  }
  emulator->currentInstruction_ = static_cast<std::uint32_t>(address);
  try {
    addressHook->action();
  } catch (const std::exception& error) {
    emulator->RecordHostError(error);
  }
}

void Ia32Emulator::OnTrace(uc_engine*, std::uint64_t address, std::uint32_t size, void* hook) {
  auto* traceHook = static_cast<TraceHook*>(hook);
  Ia32Emulator* emulator = traceHook->emulator;
  if (emulator->spin_.Probing()) {
    emulator->spin_.AbandonProbe();
    return;
  }
  if (emulator->fault_) {
    return;
  }
  try {
    traceHook->action(static_cast<std::uint32_t>(address), size);
  } catch (const std::exception& error) {
    emulator->RecordHostError(error);
  }
}

std::uint32_t Ia32Emulator::OnPortIn(uc_engine*, std::uint32_t port, int size, void* self) {
  auto* emulator = static_cast<Ia32Emulator*>(self);
  if (emulator->spin_.Probing()) {
    emulator->spin_.AbandonProbe();
    return 0;
  }
  if (emulator->fault_) {
    return 0;  // the rest of a faulted block reaches no device
  }
  emulator->spin_.NoteDeviceAccess();
  emulator->AdvanceToNextPortInstruction();
  try {
    if (size != 1 && size != 4) {
      emulator->RecordFault(FaultKind::kUndefinedInstruction, PortWidthDetail(true, size, port),
                            emulator->currentInstruction_);
      return 0;
    }
    const auto width = size == 1 ? machine::AccessWidth::kByte : machine::AccessWidth::kDword;
    return emulator->bus_.Read(static_cast<std::uint16_t>(port), width, emulator->InterruptsEnabled());
  } catch (const std::exception& error) {
    emulator->RecordHostError(error);
    return 0;
  }
}

void Ia32Emulator::OnPortOut(uc_engine*, std::uint32_t port, int size, std::uint32_t value, void* self) {
  auto* emulator = static_cast<Ia32Emulator*>(self);
  if (emulator->spin_.Probing()) {
    emulator->spin_.AbandonProbe();
    return;
  }
  if (emulator->fault_) {
    return;
  }
  emulator->spin_.NoteDeviceAccess();
  emulator->AdvanceToNextPortInstruction();
  try {
    if (size != 1 && size != 4) {
      emulator->RecordFault(FaultKind::kUndefinedInstruction, PortWidthDetail(false, size, port),
                            emulator->currentInstruction_);
      return;
    }
    const auto width = size == 1 ? machine::AccessWidth::kByte : machine::AccessWidth::kDword;
    emulator->bus_.Write(static_cast<std::uint16_t>(port), width, value, emulator->InterruptsEnabled());
  } catch (const std::exception& error) {
    emulator->RecordHostError(error);
  }
}

void Ia32Emulator::OnInterrupt(uc_engine*, std::uint32_t vector, void* self) {
  auto* emulator = static_cast<Ia32Emulator*>(self);
  if (emulator->spin_.Probing()) {
    emulator->spin_.AbandonProbe();
    return;
  }
  if (vector == kBreakpointVector) {
    emulator->counting_.Processor().breakpoints++;
    return;
  }
  emulator->RecordFault(FaultKind::kProcessorException, ExceptionDetail(vector), emulator->InstructionAtEip());
}

bool Ia32Emulator::OnInvalidInstruction(uc_engine*, void* self) {
  auto* emulator = static_cast<Ia32Emulator*>(self);
  if (emulator->spin_.Probing()) {
    emulator->spin_.AbandonProbe();
    return false;
  }
  emulator->NoteFault(FaultKind::kUndefinedInstruction, "the processor cannot decode the instruction",
                      emulator->InstructionAtEip());
  return false;
}

bool Ia32Emulator::OnBadMemory(uc_engine*, uc_mem_type type, std::uint64_t address, int size, std::int64_t,
                               void* self) {
  auto* emulator = static_cast<Ia32Emulator*>(self);
  if (emulator->spin_.Probing()) {
    emulator->spin_.AbandonProbe();
    return false;
  }
  const auto target = static_cast<std::uint32_t>(address);
  MemoryFault fault = DescribeMemoryFault(type, target, size);
  if (fault.fetch) {
    const TranslatedBlock* block = emulator->counting_.Current();
    const std::uint32_t last = block != nullptr ? block->instructions.back().address : emulator->currentInstruction_;
    fault.detail += "; the last instruction executed was at " + emulator->Locate(last).Describe();
  }
  emulator->NoteFault(fault.kind, fault.detail, fault.fetch ? target : emulator->InstructionAtEip());
  return false;
}

std::uint64_t Ia32Emulator::OnDeviceRead(uc_engine*, std::uint64_t offset, unsigned size, void* hook) {
  auto* deviceHook = static_cast<DeviceHook*>(hook);
  if (deviceHook->emulator->spin_.Probing()) {
    deviceHook->emulator->spin_.AbandonProbe();
    return 0;
  }
  if (deviceHook->emulator->fault_) {
    return 0;
  }
  deviceHook->emulator->spin_.NoteDeviceAccess();
  try {
    return deviceHook->device->ReadMemory(static_cast<std::uint32_t>(offset), size);
  } catch (const std::exception& error) {
    deviceHook->emulator->RecordHostError(error);
    return 0;
  }
}

void Ia32Emulator::OnDeviceWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* hook) {
  auto* deviceHook = static_cast<DeviceHook*>(hook);
  if (deviceHook->emulator->spin_.Probing()) {
    deviceHook->emulator->spin_.AbandonProbe();
    return;
  }
  if (deviceHook->emulator->fault_) {
    return;
  }
  deviceHook->emulator->spin_.NoteDeviceAccess();
  try {
    deviceHook->device->WriteMemory(static_cast<std::uint32_t>(offset), size, value);
  } catch (const std::exception& error) {
    deviceHook->emulator->RecordHostError(error);
  }
}

}  // namespace vorel::emulator
