#include "Platform/Emulator/Ia32Emulator.h"

#include <algorithm>
#include <cstdio>

#include "Hardware/ProcessorFlags.h"
#include "Platform/Emulator/EmulatorError.h"
#include "Platform/Emulator/GuestLayout.h"

namespace vorel::emulator {

namespace {

constexpr std::uint8_t kHalt = 0xF4;
constexpr std::uint32_t kFlagsReservedOne = 0x00000002;  // EFLAGS bit 1 always reads 1
constexpr std::uint32_t kBreakpointVector = 3;
constexpr std::uint32_t kMaximumInstructionBytes = 15;
// A memory hook on an address no guest uses never runs; but while one exists,
// Unicorn keeps EIP exact before every memory access, so a memory fault inside
// a block names its own instruction.
constexpr std::uint64_t kNeverAccessedAddress = 0xFFFFFFF0;

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// From the start of the image's first code section (its start, without one).
std::uint32_t CodeOffset(const LoadedImage& image, std::uint32_t address) {
  for (const PeSection& section : image.sections) {
    if (section.executable && address >= image.base + section.virtualAddress) {
      return address - (image.base + section.virtualAddress);
    }
  }
  return address - image.base;
}

std::uint32_t ProtectionOf(const PeSection& section) {
  return (section.readable ? UC_PROT_READ : 0) | (section.writable ? UC_PROT_WRITE : 0) |
         (section.executable ? UC_PROT_EXEC : 0);
}

const char* ExceptionName(std::uint32_t vector) {
  static const char* const kNames[] = {"#DE divide error", "#DB debug",        "NMI",
                                       "#BP breakpoint",   "#OF overflow",     "#BR bound range",
                                       "#UD invalid opcode", "#NM no math unit", "#DF double fault",
                                       "coprocessor overrun", "#TS invalid TSS", "#NP segment not present",
                                       "#SS stack fault",  "#GP general protection", "#PF page fault"};
  return vector < std::size(kNames) ? kNames[vector] : "software interrupt";
}

}  // namespace

// A hook at one guest address.
struct Ia32Emulator::AddressHook {
  Ia32Emulator* emulator;
  std::function<void()> action;
};

struct Ia32Emulator::TraceHook {
  Ia32Emulator* emulator;
  std::function<void(std::uint32_t, std::uint32_t)> action;
};

struct Ia32Emulator::DeviceHook {
  Ia32Emulator* emulator;
  MemoryMappedDevice* device;
};

Ia32Emulator::Ia32Emulator(machine::PortBus& bus, machine::VirtualClock& clock, machine::TimeStampCounter& tsc)
    : bus_(bus), clock_(clock), tsc_(tsc) {
  engine_.Map(kReturnTrapAddress, kGuestPageSize, UC_PROT_READ | UC_PROT_EXEC);
  const std::vector<std::uint8_t> trap(kGuestPageSize, kHalt);
  engine_.Write(kReturnTrapAddress, trap);
  stack_ = std::make_unique<GuestStack>(engine_, kStackBase, kStackSize);
  engine_.SetRegister(UC_X86_REG_EFLAGS, kFlagsReservedOne | IA32_EFLAGS_IF);

  // The counting hook comes first, so it has seen a block before any other
  // hook of its instructions runs.
  AddHook(UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnBlock), this, 1, 0);
  AddHook(UC_HOOK_INSN, reinterpret_cast<void*>(&OnPortIn), this, 1, 0, UC_X86_INS_IN);
  AddHook(UC_HOOK_INSN, reinterpret_cast<void*>(&OnPortOut), this, 1, 0, UC_X86_INS_OUT);
  AddHook(UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this, 1, 0);
  AddHook(UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&OnInvalidInstruction), this, 1, 0);
  AddHook(UC_HOOK_MEM_UNMAPPED | UC_HOOK_MEM_PROT, reinterpret_cast<void*>(&OnBadMemory), this, 1, 0);
  AddHook(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&OnNeverAccessed), this,
          kNeverAccessedAddress, kNeverAccessedAddress);
}

Ia32Emulator::~Ia32Emulator() = default;

void Ia32Emulator::RequireSetupPhase(const char* what) const {
  if (started_) {
    throw EmulatorError(std::string(what) + " after the first call: Unicorn would not hook code it already translated");
  }
}

void Ia32Emulator::AddHook(int type, void* callback, void* userData, std::uint64_t begin, std::uint64_t end,
                           int instruction) {
  uc_hook handle = 0;
  const uc_err status = instruction < 0 ? uc_hook_add(engine_.get(), &handle, type, callback, userData, begin, end)
                                        : uc_hook_add(engine_.get(), &handle, type, callback, userData, begin, end,
                                                      instruction);
  Check(status, "uc_hook_add");
}

const LoadedImage& Ia32Emulator::LoadImage(const PeImage& image, const SymbolTable& linkSymbols, std::uint32_t base) {
  RequireSetupPhase("loading an image");
  if (base % kGuestPageSize != 0) {
    throw EmulatorError("image '" + image.Name() + "' cannot be placed at unaligned " + Hex32(base));
  }
  if (linkSymbols.PreferredBase() != image.PreferredBase()) {
    throw EmulatorError("link map of '" + image.Name() + "' is for base " + Hex32(linkSymbols.PreferredBase()) +
                        ", the image for " + Hex32(image.PreferredBase()));
  }
  LoadedImage loaded;
  loaded.name = image.Name();
  loaded.base = base;
  loaded.size = RoundUpToPage(image.SizeOfImage());
  loaded.entry = base + image.EntryRva();
  loaded.sections = image.Sections();
  loaded.symbols = linkSymbols.RebasedTo(base);

  engine_.Map(base, loaded.size, UC_PROT_READ);
  engine_.Write(base, image.MapAt(base));
  for (const PeSection& section : loaded.sections) {
    engine_.Protect(base + section.virtualAddress, RoundUpToPage(section.virtualSize), ProtectionOf(section));
    if (section.writable) {
      writableMemory_.emplace_back(base + section.virtualAddress, RoundUpToPage(section.virtualSize));
    }
  }
  images_.push_back(std::move(loaded));
  imageInstructions_.push_back(0);
  symbolInstructions_.emplace_back(images_.back().symbols.Symbols().size() + 1, 0);
  const LoadedImage& placed = images_.back();

  HookDecodedInstructions(placed);
  if (const auto deadLoop = placed.symbols.AddressOf(kDeadLoopPassSymbol)) {
    AddCodeHook(*deadLoop, [this] { OnDeadLoopPass(); });
  }
  return placed;
}

void Ia32Emulator::HookDecodedInstructions(const LoadedImage& image) {
  for (const PeSection& section : image.sections) {
    if (!section.executable) {
      continue;
    }
    const std::uint32_t start = image.base + section.virtualAddress;
    const std::vector<std::uint8_t> code = engine_.Read(start, section.virtualSize);
    for (const DecodedInstruction& found :
         disassembler_.Find(code, start, {InstructionKind::kRdtsc, InstructionKind::kPause})) {
      hookedInstructions_.push_back(found);
      if (found.kind == InstructionKind::kRdtsc) {
        HookAddress(found.address, [this, found] { OnTscRead(found); });
      } else {
        HookAddress(found.address, [this] {
          clock_.Advance(machine::InstructionCosts::kPause);
          counters_.pauses++;
        });
      }
    }
  }
}

void Ia32Emulator::MapMemory(std::uint32_t address, std::uint32_t size, std::uint32_t protection) {
  RequireSetupPhase("mapping memory");
  engine_.Map(address, size, protection);
  if ((protection & UC_PROT_WRITE) != 0) {
    writableMemory_.emplace_back(address, size);
  }
}

void Ia32Emulator::MapDevice(std::uint32_t address, std::uint32_t size, MemoryMappedDevice& device) {
  RequireSetupPhase("mapping a device");
  deviceHooks_.push_back({this, &device});
  DeviceHook* hook = &deviceHooks_.back();
  Check(uc_mmio_map(engine_.get(), address, size, &OnDeviceRead, hook, &OnDeviceWrite, hook),
        "uc_mmio_map at " + Hex32(address));
}

void Ia32Emulator::AddCodeHook(std::uint32_t address, std::function<void()> action) {
  watchedAddresses_.push_back(address);
  HookAddress(address, std::move(action));
}

void Ia32Emulator::HookAddress(std::uint32_t address, std::function<void()> action) {
  RequireSetupPhase("adding a code hook");
  addressHooks_.push_back({this, std::move(action)});
  AddHook(UC_HOOK_CODE, reinterpret_cast<void*>(&OnAddress), &addressHooks_.back(), address, address);
}

void Ia32Emulator::AddTraceHook(TraceUnit unit, std::function<void(std::uint32_t, std::uint32_t)> action) {
  RequireSetupPhase("adding a trace hook");
  traceHooks_.push_back({this, std::move(action)});
  AddHook(unit == TraceUnit::kInstruction ? UC_HOOK_CODE : UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnTrace),
          &traceHooks_.back(), 1, 0);
}

void Ia32Emulator::CountBlocksOf(std::size_t index, std::span<std::uint8_t> counters) {
  RequireSetupPhase("counting blocks");
  if (index >= images_.size() || counters.empty()) {
    throw EmulatorError("blocks can be counted only of a loaded image, into one counter at least");
  }
  countedImage_ = index;
  blockCounters_ = counters;
}

void Ia32Emulator::TrackGuestStores() {
  RequireSetupPhase("tracking guest stores");
  stack_->TrackStores();
  AddHook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&OnStackStore), stack_.get(), stack_->Base(), stack_->Top() - 1);
  std::uint32_t end = 0;
  for (const auto& [address, size] : writableMemory_) {
    end = std::max(end, address + size);
    AddHook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&OnTrackedWrite), this, address, address + size - 1);
  }
  writtenPages_.assign(end / kGuestPageSize + 1, false);
}

void Ia32Emulator::SetStageBounds(machine::Picoseconds virtualTime, std::uint64_t instructions) {
  stageTimeBound_ = virtualTime;
  stageInstructionBound_ = instructions;
}

void Ia32Emulator::StartStage() {
  stageDeadline_ = stageTimeBound_ == 0 ? 0 : clock_.Now() + stageTimeBound_;
  stageInstructionEnd_ = stageInstructionBound_ == 0 ? 0 : counters_.instructions + stageInstructionBound_;
}

CallResult Ia32Emulator::Call(std::uint32_t function, std::span<const std::uint32_t> arguments,
                              std::uint64_t instructionBudget) {
  started_ = true;
  pausedAt_.reset();
  spin_.last.reset();
  budget_ = instructionBudget;
  budgetEnd_ = counters_.instructions + instructionBudget;
  StartStage();

  std::uint32_t esp = stack_->Top();
  for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
    esp -= sizeof(std::uint32_t);
    engine_.Write32(esp, *argument);
  }
  esp -= sizeof(std::uint32_t);
  engine_.Write32(esp, kReturnTrapAddress);
  stack_->NoteStore(esp);
  engine_.SetRegister(UC_X86_REG_ESP, esp);
  engine_.SetRegister(UC_X86_REG_EBP, 0);
  return RunFrom(function);
}

CallResult Ia32Emulator::RunFrom(std::uint32_t address) {
  fault_.reset();
  block_ = nullptr;
  pauseRequested_ = false;
  const std::uint64_t startCount = counters_.instructions;
  currentInstruction_ = address;

  uc_err status = uc_emu_start(engine_.get(), address, kReturnTrapAddress, 0, 0);
  while (spin_.pending && !fault_) {
    const std::uint32_t resume = SkipSpin();
    status = uc_emu_start(engine_.get(), resume, kReturnTrapAddress, 0, 0);
  }
  spin_.pending = false;
  if (budgetTail_ && !fault_) {
    const BudgetTail tail = *budgetTail_;
    budgetTail_.reset();
    RunBudgetTail(tail);
    status = UC_ERR_OK;
  }
  budgetTail_.reset();
  CallResult result;
  if (pauseRequested_ && !fault_) {
    result.paused = true;
    result.instructions = counters_.instructions - startCount;
    return result;
  }
  if (!fault_ && status != UC_ERR_OK) {
    RecordFault(FaultKind::kProcessorException, std::string("emulation ended: ") + uc_strerror(status),
                currentInstruction_);
  }
  if (!fault_ && engine_.Register(UC_X86_REG_EIP) != kReturnTrapAddress) {
    RecordFault(FaultKind::kHalted, "the processor stopped before the call returned", InstructionAtEip());
  }
  result.instructions = counters_.instructions - startCount;
  if (fault_) {
    result.fault = std::move(fault_);
    fault_.reset();
  } else {
    result.value = engine_.Register(UC_X86_REG_EAX);
  }
  return result;
}

void Ia32Emulator::PauseCall() {
  // The block's count was taken whole when it began; from here on it has not run.
  CountUpTo(currentInstruction_, false);
  // Hooks see EIP exact; written anyway, so the saved registers resume here.
  engine_.SetRegister(UC_X86_REG_EIP, currentInstruction_);
  pausedAt_ = engine_.SaveContext();
  pauseRequested_ = true;
  engine_.TrySetRegister(UC_X86_REG_EIP, kReturnTrapAddress);
  StopEmulation();
}

void Ia32Emulator::RequirePaused(const char* what) const {
  if (!pausedAt_) {
    throw EmulatorError(std::string(what) + " needs a paused call");
  }
}

ProcessorSnapshot Ia32Emulator::Save() const {
  RequirePaused("saving the processor");
  ProcessorSnapshot snapshot;
  snapshot.processor = this;
  snapshot.registers = pausedAt_;
  for (const auto& [address, size] : writableMemory_) {
    snapshot.memory.push_back({address, engine_.Read(address, size)});
  }
  snapshot.stack = stack_->Save();
  snapshot.counters = counters_;
  snapshot.imageInstructions = imageInstructions_;
  snapshot.symbolInstructions = symbolInstructions_;
  snapshot.deadLoops = deadLoops_;
  snapshot.budget = budget_;
  snapshot.budgetEnd = budgetEnd_;
  snapshot.stageDeadline = stageDeadline_;
  snapshot.stageInstructionEnd = stageInstructionEnd_;
  return snapshot;
}

void Ia32Emulator::Restore(const ProcessorSnapshot& snapshot) {
  if (snapshot.processor != this) {
    throw EmulatorError("a processor snapshot goes back only to the processor it was taken from");
  }
  for (const SavedMemory& memory : snapshot.memory) {
    if (writtenPages_.empty()) {
      engine_.Write(memory.address, memory.bytes);
      continue;
    }
    for (std::uint32_t offset = 0; offset < memory.bytes.size(); offset += kGuestPageSize) {
      const std::uint32_t page = (memory.address + offset) / kGuestPageSize;
      if (writtenPages_[page]) {
        const std::size_t length = std::min<std::size_t>(kGuestPageSize, memory.bytes.size() - offset);
        engine_.Write(memory.address + offset, std::span(memory.bytes).subspan(offset, length));
        writtenPages_[page] = false;
      }
    }
  }
  stack_->Restore(snapshot.stack);
  counters_ = snapshot.counters;
  imageInstructions_ = snapshot.imageInstructions;
  symbolInstructions_ = snapshot.symbolInstructions;
  deadLoops_ = snapshot.deadLoops;
  budget_ = snapshot.budget;
  budgetEnd_ = snapshot.budgetEnd;
  stageDeadline_ = snapshot.stageDeadline;
  stageInstructionEnd_ = snapshot.stageInstructionEnd;
  spin_.last.reset();
  spin_.blocks.clear();
  pausedAt_ = snapshot.registers;
}

CallResult Ia32Emulator::Resume() {
  RequirePaused("resuming");
  engine_.RestoreContext(pausedAt_);
  pausedAt_.reset();
  return RunFrom(engine_.Register(UC_X86_REG_EIP));
}

// The block was stopped before it ran, with its registers as they were then:
// run just its first instructions, then stop at the one past the budget.
void Ia32Emulator::RunBudgetTail(const BudgetTail& tail) {
  engine_.SetRegister(UC_X86_REG_EIP, tail.address);
  // Drop the block's translation, so the instruction count applies to it.
  Check(uc_ctl_remove_cache(engine_.get(), tail.address, tail.address + tail.size), "uc_ctl_remove_cache");
  runningBudgetTail_ = true;
  const uc_err status = uc_emu_start(engine_.get(), tail.address, kReturnTrapAddress, 0, tail.instructions);
  runningBudgetTail_ = false;
  if (fault_) {
    return;
  }
  if (status != UC_ERR_OK) {
    RecordFault(FaultKind::kProcessorException, std::string("emulation ended: ") + uc_strerror(status), tail.address);
    return;
  }
  const std::uint32_t next = engine_.Register(UC_X86_REG_EIP);
  RecordFault(FaultKind::kRunaway, "no return within " + std::to_string(budget_) + " instructions", next);
}

bool Ia32Emulator::InterruptsEnabled() const { return (engine_.Register(UC_X86_REG_EFLAGS) & IA32_EFLAGS_IF) != 0; }

void Ia32Emulator::SetInterruptsEnabled(bool enabled) {
  const std::uint32_t flags = engine_.Register(UC_X86_REG_EFLAGS);
  engine_.SetRegister(UC_X86_REG_EFLAGS, enabled ? flags | IA32_EFLAGS_IF : flags & ~IA32_EFLAGS_IF);
}

Registers Ia32Emulator::ReadRegisters() const {
  // Also read from inside hooks, so nothing here throws.
  Registers registers;
  engine_.TryRegister(UC_X86_REG_EAX, registers.eax);
  engine_.TryRegister(UC_X86_REG_EBX, registers.ebx);
  engine_.TryRegister(UC_X86_REG_ECX, registers.ecx);
  engine_.TryRegister(UC_X86_REG_EDX, registers.edx);
  engine_.TryRegister(UC_X86_REG_ESI, registers.esi);
  engine_.TryRegister(UC_X86_REG_EDI, registers.edi);
  engine_.TryRegister(UC_X86_REG_EBP, registers.ebp);
  engine_.TryRegister(UC_X86_REG_ESP, registers.esp);
  engine_.TryRegister(UC_X86_REG_EIP, registers.eip);
  engine_.TryRegister(UC_X86_REG_EFLAGS, registers.eflags);
  return registers;
}

CodeLocation Ia32Emulator::Locate(std::uint32_t address) const {
  CodeLocation location;
  location.address = address;
  for (const LoadedImage& image : images_) {
    if (image.Contains(address)) {
      location.image = image.name;
      if (const auto nearest = image.symbols.Nearest(address)) {
        location.symbol = nearest->name;
        location.offset = nearest->offset;
      }
    }
  }
  return location;
}

std::string Ia32Emulator::InstructionAt(std::uint32_t address) const {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t index = 0; index < kMaximumInstructionBytes; index++) {
    std::uint8_t byte = 0;
    if (!engine_.TryRead(address + index, std::span(&byte, 1))) {
      break;
    }
    bytes.push_back(byte);
  }
  if (bytes.empty()) {
    return "(no readable memory at " + Hex32(address) + ")";
  }
  return disassembler_.Describe(bytes, address);
}

const Ia32Emulator::TranslatedBlock& Ia32Emulator::Translated(std::uint32_t address, std::uint32_t size) {
  const std::uint64_t key = (static_cast<std::uint64_t>(address) << 32) | size;
  RecentBlock& recent = recentBlocks_[(address ^ (address >> 10)) % kRecentBlocks];
  if (recent.block != nullptr && recent.key == key) {
    return *recent.block;
  }
  if (const auto known = blocks_.find(key); known != blocks_.end()) {
    recent = {key, &known->second};
    return known->second;
  }
  TranslatedBlock block;
  std::vector<std::uint8_t> code(size);
  if (engine_.TryRead(address, code)) {
    block.instructions = disassembler_.DecodeBlock(code, address);
  }
  if (block.instructions.empty()) {
    block.instructions.push_back({address, false});  // it faults at its first byte
  }
  block.end = address + size;
  block.quiet = std::none_of(block.instructions.begin(), block.instructions.end(),
                             [](const BlockInstruction& instruction) {
                               return instruction.portAccess || instruction.storesMemory;
                             }) &&
                std::none_of(watchedAddresses_.begin(), watchedAddresses_.end(),
                             [&](std::uint32_t watched) { return watched >= address && watched < block.end; });
  block.image = images_.size();
  for (std::size_t index = 0; index < images_.size(); index++) {
    if (images_[index].Contains(address)) {
      block.image = index;
      const SymbolTable& symbols = images_[index].symbols;
      block.symbol = symbols.IndexOfNearest(address).value_or(symbols.Symbols().size());
      if (index == countedImage_ && !blockCounters_.empty()) {
        block.blockCounter = &blockCounters_[CodeOffset(images_[index], address) % blockCounters_.size()];
      }
    }
  }
  const TranslatedBlock& added = blocks_.emplace(key, std::move(block)).first->second;
  recent = {key, &added};
  return added;
}

void Ia32Emulator::Count(const TranslatedBlock& block, std::uint64_t instructions) {
  counters_.instructions += instructions;
  if (block.image < images_.size()) {
    imageInstructions_[block.image] += instructions;
    symbolInstructions_[block.image][block.symbol] += instructions;
  }
}

void Ia32Emulator::CountUpTo(std::uint32_t address, bool includingIt) {
  if (block_ == nullptr) {
    return;
  }
  const auto& instructions = block_->instructions;
  for (std::size_t index = 0; index < instructions.size(); index++) {
    if (instructions[index].address == address) {
      Count(*block_, blockStartCount_ + index + (includingIt ? 1 : 0) - counters_.instructions);
      return;
    }
  }
}

std::uint32_t Ia32Emulator::InstructionAtEip() const {
  std::uint32_t eip = currentInstruction_;
  engine_.TryRegister(UC_X86_REG_EIP, eip);
  if (block_ != nullptr && eip == block_->end) {
    return block_->instructions.back().address;
  }
  return eip;
}

void Ia32Emulator::AdvanceToNextPortInstruction() {
  if (block_ == nullptr) {
    return;
  }
  const auto& instructions = block_->instructions;
  while (portCursor_ < instructions.size() && !instructions[portCursor_].portAccess) {
    portCursor_++;
  }
  if (portCursor_ < instructions.size()) {
    currentInstruction_ = instructions[portCursor_++].address;
  }
}

bool Ia32Emulator::OutlivesStage() {
  if (stageDeadline_ != 0 && clock_.Now() > stageDeadline_) {
    RecordFault(FaultKind::kRunaway,
                "one call spun for more than " + std::to_string(stageTimeBound_ / machine::kPicosecondsPerSecond) +
                    " s of virtual time",
                currentInstruction_);
    return true;
  }
  if (stageInstructionEnd_ != 0 && counters_.instructions > stageInstructionEnd_) {
    RecordFault(FaultKind::kRunaway,
                "one call ran " + std::to_string(stageInstructionBound_) + " instructions without returning",
                currentInstruction_);
    return true;
  }
  return false;
}

void Ia32Emulator::NoteFault(FaultKind kind, const std::string& detail, std::uint32_t address) {
  if (fault_) {
    return;  // the first fault is the one that matters
  }
  CountUpTo(address, true);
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
    // uc_emu_stop alone lets the rest of the translation block run, and a write
    // of EIP cancels a pending stop; sending EIP to the return trap, where every
    // call ends, stops before anything else executes.
    engine_.TrySetRegister(UC_X86_REG_EIP, kReturnTrapAddress);
    StopEmulation();
  }
}

void Ia32Emulator::StopEmulation() {
  // Called from hooks, where nothing may throw. A refused stop changes nothing:
  // EIP already names the return trap, where the run ends all the same.
  if (const uc_err status = uc_emu_stop(engine_.get()); status != UC_ERR_OK && fault_) {
    fault_->detail += std::string(" (uc_emu_stop: ") + uc_strerror(status) + ")";
  }
}

void Ia32Emulator::RecordHostError(const std::exception& error) {
  RecordFault(FaultKind::kHostError, error.what(), currentInstruction_);
}

void Ia32Emulator::OnDeadLoopPass() {
  const std::uint32_t esp = engine_.Register(UC_X86_REG_ESP);
  DeadLoopPass pass;
  pass.caller = Locate(engine_.Read32(esp));
  pass.releaseAddress = engine_.Read32(esp + sizeof(std::uint32_t));
  counters_.deadLoopPasses++;

  const bool sameLoop = !deadLoops_.empty() && !deadLoops_.back().released &&
                        deadLoops_.back().releaseAddress == pass.releaseAddress &&
                        deadLoops_.back().caller.address == pass.caller.address;
  if (!sameLoop) {
    deadLoops_.push_back({pass.caller, pass.releaseAddress, 0, false});
  }
  DeadLoopRecord& loop = deadLoops_.back();
  pass.pass = ++loop.passes;

  const DeadLoopDecision decision = deadLoopHandler_ ? deadLoopHandler_(pass) : DeadLoopDecision::kStop;
  if (decision == DeadLoopDecision::kRelease) {
    engine_.Write32(pass.releaseAddress, 1);
    loop.released = true;
  } else if (decision == DeadLoopDecision::kStop) {
    RecordFault(FaultKind::kDeadLoop,
                "dead loop at " + pass.caller.Describe() + ", release variable at " + Hex32(pass.releaseAddress) +
                    ", not released after " + std::to_string(pass.pass) + " pass(es)",
                currentInstruction_);
  }
}

void Ia32Emulator::OnTrackedWrite(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t,
                                  void* self) {
  auto& pages = static_cast<Ia32Emulator*>(self)->writtenPages_;
  pages[address / kGuestPageSize] = true;
  pages[(address + size - 1) / kGuestPageSize] = true;
}

void Ia32Emulator::OnStackStore(uc_engine*, uc_mem_type, std::uint64_t address, int, std::int64_t, void* stack) {
  static_cast<GuestStack*>(stack)->NoteStore(static_cast<std::uint32_t>(address));
}

void Ia32Emulator::OnNeverAccessed(uc_engine*, uc_mem_type, std::uint64_t, int, std::int64_t, void*) {}

void Ia32Emulator::OnBlock(uc_engine*, std::uint64_t address, std::uint32_t size, void* self) {
  auto* emulator = static_cast<Ia32Emulator*>(self);
  if (emulator->spin_.probing) {
    emulator->ProbeBlock(static_cast<std::uint32_t>(address), size);
    return;
  }
  if (emulator->fault_) {
    emulator->spin_.blocksBroken = true;
    // A fault raised inside a port or device callback lets the translation
    // block go on; the next block is where it stops.
    emulator->engine_.TrySetRegister(UC_X86_REG_EIP, kReturnTrapAddress);
    emulator->StopEmulation();
    return;
  }
  const auto start = static_cast<std::uint32_t>(address);
  const TranslatedBlock* block = nullptr;
  try {
    block = &emulator->Translated(start, size);
  } catch (const std::exception& error) {
    emulator->RecordHostError(error);
    return;
  }
  emulator->block_ = block;
  if (block->blockCounter != nullptr && *block->blockCounter != UINT8_MAX) {
    ++*block->blockCounter;
  }
  emulator->blockStartCount_ = emulator->counters_.instructions;
  emulator->portCursor_ = 0;
  emulator->currentInstruction_ = start;
  if (emulator->runningBudgetTail_) {
    emulator->spin_.blocksBroken = true;
    return;  // counted when the tail has run
  }
  if (emulator->OutlivesStage()) {
    return;
  }
  const std::uint64_t length = block->instructions.size();
  const std::uint64_t left = emulator->budgetEnd_ - emulator->counters_.instructions;
  if (length > left) {
    if (left == 0) {
      emulator->Count(*block, length);
      emulator->RecordFault(FaultKind::kRunaway, "no return within " + std::to_string(emulator->budget_) + " instructions",
                            start);
      return;
    }
    // Stop before the block runs; Call runs its first `left` instructions alone.
    emulator->spin_.blocksBroken = true;
    emulator->budgetTail_ = BudgetTail{start, size, left};
    emulator->engine_.TrySetRegister(UC_X86_REG_EIP, kReturnTrapAddress);
    emulator->StopEmulation();
    return;
  }
  emulator->Count(*block, length);
  emulator->NoteSpinBlock(block);
}

void Ia32Emulator::OnAddress(uc_engine*, std::uint64_t address, std::uint32_t, void* hook) {
  auto* addressHook = static_cast<AddressHook*>(hook);
  Ia32Emulator* emulator = addressHook->emulator;
  if (emulator->spin_.probing) {
    emulator->ProbeAddress(static_cast<std::uint32_t>(address));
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
  if (emulator->spin_.probing) {
    emulator->EndProbe();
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
  if (emulator->spin_.probing) {
    emulator->EndProbe();
    return 0;
  }
  if (emulator->fault_) {
    return 0;  // the rest of a faulted block reaches no device
  }
  emulator->deviceAccesses_++;
  emulator->AdvanceToNextPortInstruction();
  try {
    if (size != 1 && size != 4) {
      emulator->RecordFault(FaultKind::kUndefinedInstruction,
                            "in of " + std::to_string(size) + " bytes from port " + Hex32(port) + ": only 8 and 32 bits are modelled",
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
  if (emulator->spin_.probing) {
    emulator->EndProbe();
    return;
  }
  if (emulator->fault_) {
    return;
  }
  emulator->deviceAccesses_++;
  emulator->AdvanceToNextPortInstruction();
  try {
    if (size != 1 && size != 4) {
      emulator->RecordFault(FaultKind::kUndefinedInstruction,
                            "out of " + std::to_string(size) + " bytes to port " + Hex32(port) + ": only 8 and 32 bits are modelled",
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
  if (emulator->spin_.probing) {
    emulator->EndProbe();
    return;
  }
  if (vector == kBreakpointVector) {
    emulator->counters_.breakpoints++;
    return;
  }
  char detail[64];
  std::snprintf(detail, sizeof detail, "vector %u (%s)", vector, ExceptionName(vector));
  emulator->RecordFault(FaultKind::kProcessorException, detail, emulator->InstructionAtEip());
}

bool Ia32Emulator::OnInvalidInstruction(uc_engine*, void* self) {
  auto* emulator = static_cast<Ia32Emulator*>(self);
  if (emulator->spin_.probing) {
    emulator->EndProbe();
    return false;
  }
  emulator->NoteFault(FaultKind::kUndefinedInstruction, "the processor cannot decode the instruction",
                      emulator->InstructionAtEip());
  return false;
}

bool Ia32Emulator::OnBadMemory(uc_engine*, uc_mem_type type, std::uint64_t address, int size, std::int64_t,
                               void* self) {
  auto* emulator = static_cast<Ia32Emulator*>(self);
  if (emulator->spin_.probing) {
    emulator->EndProbe();
    return false;
  }
  const auto target = static_cast<std::uint32_t>(address);
  const char* access = "access";
  bool unmapped = true;
  bool fetch = false;
  switch (type) {
    case UC_MEM_READ_UNMAPPED: access = "read"; break;
    case UC_MEM_WRITE_UNMAPPED: access = "write"; break;
    case UC_MEM_FETCH_UNMAPPED: access = "fetch"; fetch = true; break;
    case UC_MEM_READ_PROT: access = "read"; unmapped = false; break;
    case UC_MEM_WRITE_PROT: access = "write"; unmapped = false; break;
    case UC_MEM_FETCH_PROT: access = "fetch"; unmapped = false; fetch = true; break;
    default: break;
  }
  std::string detail = std::string(access) + " of " + std::to_string(size) + " byte(s) at " + Hex32(target) +
                       (unmapped ? ", which is not mapped" : ", which the page's protection forbids");
  if (fetch) {
    const std::uint32_t last =
        emulator->block_ != nullptr ? emulator->block_->instructions.back().address : emulator->currentInstruction_;
    detail += "; the last instruction executed was at " + emulator->Locate(last).Describe();
  }
  emulator->NoteFault(unmapped ? FaultKind::kUnmappedAccess : FaultKind::kProtectedAccess, detail,
                      fetch ? target : emulator->InstructionAtEip());
  return false;
}

std::uint64_t Ia32Emulator::OnDeviceRead(uc_engine*, std::uint64_t offset, unsigned size, void* hook) {
  auto* deviceHook = static_cast<DeviceHook*>(hook);
  if (deviceHook->emulator->spin_.probing) {
    deviceHook->emulator->EndProbe();
    return 0;
  }
  if (deviceHook->emulator->fault_) {
    return 0;
  }
  deviceHook->emulator->deviceAccesses_++;
  try {
    return deviceHook->device->ReadMemory(static_cast<std::uint32_t>(offset), size);
  } catch (const std::exception& error) {
    deviceHook->emulator->RecordHostError(error);
    return 0;
  }
}

void Ia32Emulator::OnDeviceWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* hook) {
  auto* deviceHook = static_cast<DeviceHook*>(hook);
  if (deviceHook->emulator->spin_.probing) {
    deviceHook->emulator->EndProbe();
    return;
  }
  if (deviceHook->emulator->fault_) {
    return;
  }
  deviceHook->emulator->deviceAccesses_++;
  try {
    deviceHook->device->WriteMemory(static_cast<std::uint32_t>(offset), size, value);
  } catch (const std::exception& error) {
    deviceHook->emulator->RecordHostError(error);
  }
}

}  // namespace vorel::emulator
