/*
 * Sets up a Unicorn processor, runs guest functions on it and turns each way a run can end into a
 * CallResult. Loading, mapping and hooking come first; Call closes that phase for good by setting
 * started_. Call builds a stack frame and Resume reloads a paused context, and both then go
 * through RunFrom, which starts the engine and sorts out the result. Hooks report back through
 * shared members: fault_, pauseRequested_, currentInstruction_ and the counters. A pause leaves
 * the registers in pausedAt_, which Save needs and Restore brings back.
 */
#include "Platform/Emulator/Ia32Emulator.h"

#include <algorithm>

#include "Hardware/ProcessorFlags.h"
#include "Platform/Emulator/EmulatorError.h"
#include "Platform/Emulator/GuestLayout.h"

namespace vorel::emulator {

namespace {

constexpr std::uint8_t kHalt = 0xF4;
constexpr std::uint32_t kMaximumInstructionBytes = 15;
// A memory hook on an address no guest uses never runs; but while one exists,
// Unicorn keeps EIP exact before every memory access, so a memory fault inside
// a block names its own instruction.
constexpr std::uint64_t kNeverAccessedAddress = 0xFFFFFFF0;

std::uint32_t ProtectionOf(const PeSection& section) {
  return (section.readable ? UC_PROT_READ : 0) | (section.writable ? UC_PROT_WRITE : 0) |
         (section.executable ? UC_PROT_EXEC : 0);
}

}  // namespace

Ia32Emulator::Ia32Emulator(machine::PortBus& bus, machine::VirtualClock& clock, machine::TimeStampCounter& tsc)
    : bus_(bus), clock_(clock), tsc_(tsc), stack_(engine_, kStackBase, kStackSize) {
  // A called function returns to this page, whose address is also where each engine run is told to
  // stop. It is filled with HLT, so code that did execute here would go no further.
  engine_.Map(kReturnTrapAddress, kGuestPageSize, UC_PROT_READ | UC_PROT_EXEC);
  const std::vector<std::uint8_t> trap(kGuestPageSize, kHalt);
  engine_.Write(kReturnTrapAddress, trap);
  engine_.SetRegister(UC_X86_REG_EFLAGS, IA32_EFLAGS_RESERVED_ONE | IA32_EFLAGS_IF);

  // The counting hook comes first, so it has seen a block before any other
  // hook of its instructions runs.
  engine_.AddHook(UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnBlock), this, 1, 0);
  // A range that begins at 1 and ends at 0 is Unicorn's way to say every address.
  engine_.AddHook(UC_HOOK_INSN, reinterpret_cast<void*>(&OnPortIn), this, 1, 0, UC_X86_INS_IN);
  engine_.AddHook(UC_HOOK_INSN, reinterpret_cast<void*>(&OnPortOut), this, 1, 0, UC_X86_INS_OUT);
  engine_.AddHook(UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this, 1, 0);
  engine_.AddHook(UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&OnInvalidInstruction), this, 1, 0);
  engine_.AddHook(UC_HOOK_MEM_UNMAPPED | UC_HOOK_MEM_PROT, reinterpret_cast<void*>(&OnBadMemory), this, 1, 0);
  engine_.AddHook(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&OnNeverAccessed), this,
                  kNeverAccessedAddress, kNeverAccessedAddress);
}

Ia32Emulator::~Ia32Emulator() = default;

// started_ is never cleared, so a finished or paused call does not reopen setup.
void Ia32Emulator::RequireSetupPhase(const char* what) const {
  if (started_) {
    throw EmulatorError(std::string(what) + " after the first call: Unicorn would not hook code it already translated");
  }
}

// Checks its inputs before it maps anything, so a refused image leaves no trace in the engine. The
// image's place in images_ is the index that the per-image counters and CountBlocksOf use, so
// images_ and counting_ must grow together.
const LoadedImage& Ia32Emulator::LoadImage(const PeImage& image, const SymbolTable& linkSymbols, std::uint32_t base) {
  RequireSetupPhase("loading an image");
  if (base % kGuestPageSize != 0) {
    throw EmulatorError("image '" + image.Name() + "' cannot be placed at unaligned " + Hex32(base));
  }
  // The symbols are moved by the distance between the preferred base and `base`; a map linked for
  // another base would put each name at a wrong address.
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

  // The whole image starts out read-only, which the headers and gaps between sections remain. The
  // engine's own writes ignore guest protection, so the contents can go in before each section
  // gets its rights.
  engine_.Map(base, loaded.size, UC_PROT_READ);
  engine_.Write(base, image.MapAt(base));
  for (const PeSection& section : loaded.sections) {
    engine_.Protect(base + section.virtualAddress, RoundUpToPage(section.virtualSize), ProtectionOf(section));
    if (section.writable) {
      // Registers the section as memory that a snapshot has to carry; sections the guest cannot
      // write need no saving.
      memory_.AddWritable(base + section.virtualAddress, RoundUpToPage(section.virtualSize));
    }
  }
  images_.push_back(std::move(loaded));
  counting_.AddImage(images_.back().symbols.Symbols().size());
  // From here on the stored copy is used, since `loaded` has been moved from. The deque keeps this
  // reference valid when more images are added.
  const LoadedImage& placed = images_.back();

  HookDecodedInstructions(placed);
  if (const auto deadLoop = placed.symbols.AddressOf(kDeadLoopPassSymbol)) {
    AddCodeHook(*deadLoop, [this] { OnDeadLoopPass(); });
  }
  return placed;
}

// Decodes the code as it lies in guest memory, so the addresses found are those the guest will
// execute. It needs the image already written there.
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
        // Uses HookAddress and not AddCodeHook, which would tell spin_ to keep the passes through
        // this address, and delay loops are built from these very instructions. `found` is
        // captured by value because the loop variable is gone when the hook runs.
        HookAddress(found.address, [this, found] {
          // The cost is charged before spin_ handles the read, so the clock already includes this
          // instruction by then.
          clock_.Advance(machine::InstructionCosts::kTscRead);
          counting_.Processor().tscReads++;
          spin_.OnTscRead(found);
        });
      } else {
        HookAddress(found.address, [this] {
          clock_.Advance(machine::InstructionCosts::kPause);
          counting_.Processor().pauses++;
        });
      }
    }
  }
}

void Ia32Emulator::MapMemory(std::uint32_t address, std::uint32_t size, std::uint32_t protection) {
  RequireSetupPhase("mapping memory");
  engine_.Map(address, size, protection);
  if ((protection & UC_PROT_WRITE) != 0) {
    // Only writable regions join memory_, and through it the snapshots.
    memory_.AddWritable(address, size);
  }
}

void Ia32Emulator::MapDevice(std::uint32_t address, std::uint32_t size, MemoryMappedDevice& device) {
  RequireSetupPhase("mapping a device");
  // Unicorn keeps a raw pointer to this entry; a deque does not move its elements when it grows at
  // the end, where a vector would.
  deviceHooks_.push_back({this, &device});
  engine_.MapDevice(address, size, &OnDeviceRead, &OnDeviceWrite, &deviceHooks_.back());
}

void Ia32Emulator::AddCodeHook(std::uint32_t address, std::function<void()> action) {
  // A skipped pass would not run the action, so loops through this address must execute each time.
  spin_.KeepPassesThrough(address);
  HookAddress(address, std::move(action));
}

void Ia32Emulator::HookAddress(std::uint32_t address, std::function<void()> action) {
  RequireSetupPhase("adding a code hook");
  addressHooks_.push_back({this, std::move(action)});
  // Equal bounds limit the hook to the one instruction that starts at this address.
  engine_.AddHook(UC_HOOK_CODE, reinterpret_cast<void*>(&OnAddress), &addressHooks_.back(), address, address);
}

void Ia32Emulator::AddTraceHook(TraceUnit unit, std::function<void(std::uint32_t, std::uint32_t)> action) {
  RequireSetupPhase("adding a trace hook");
  traceHooks_.push_back({this, std::move(action)});
  // The trace has to see each pass of a loop, so skipping ends as soon as one trace hook exists.
  spin_.RunEveryPass();
  engine_.AddHook(unit == TraceUnit::kInstruction ? UC_HOOK_CODE : UC_HOOK_BLOCK, reinterpret_cast<void*>(&OnTrace),
                  &traceHooks_.back(), 1, 0);
}

void Ia32Emulator::CountBlocksOf(std::size_t index, std::span<std::uint8_t> counters) {
  RequireSetupPhase("counting blocks");
  blocks_.CountBlocksOf(index, counters);
}

void Ia32Emulator::TrackGuestStores() {
  RequireSetupPhase("tracking guest stores");
  stack_.TrackStores();
  memory_.TrackStores();
}

void Ia32Emulator::SetStageBounds(machine::Picoseconds virtualTime, std::uint64_t instructions) {
  bounds_.SetStageBounds(virtualTime, instructions);
}

// Takes the present instruction count and time as the stage's starting marks; the bounds
// themselves stay as set.
void Ia32Emulator::StartStage() { bounds_.StartStage(counting_.Instructions(), clock_.Now()); }

CallResult Ia32Emulator::Call(std::uint32_t function, std::span<const std::uint32_t> arguments,
                              std::uint64_t instructionBudget) {
  started_ = true;
  // A new call gives up any paused one; a snapshot taken of it can still bring it back.
  pausedAt_.reset();
  spin_.Forget();
  bounds_.StartCall(instructionBudget, counting_.Instructions(), clock_.Now());

  std::uint32_t esp = stack_.Top();
  // Pushed last to first, as cdecl wants. With two arguments the second lands at Top - 4, the
  // first at Top - 8 and the return address at Top - 12, which becomes ESP.
  for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
    esp -= sizeof(std::uint32_t);
    engine_.Write32(esp, *argument);
  }
  esp -= sizeof(std::uint32_t);
  engine_.Write32(esp, kReturnTrapAddress);
  // The frame was written by the host, which the stack's store hook does not see, so its lowest
  // address is reported by hand.
  stack_.NoteStore(esp);
  engine_.SetRegister(UC_X86_REG_ESP, esp);
  engine_.SetRegister(UC_X86_REG_EBP, 0);
  return RunFrom(function);
}

// Shared by Call and Resume, so it resets only what belongs to one run; budget and stage bounds
// carry over a pause. The end is judged in a fixed order: a fault wins over a pause, a pause over
// an engine error, and EAX is taken as the value only when none of them applies and EIP is at the
// return trap.
CallResult Ia32Emulator::RunFrom(std::uint32_t address) {
  fault_.reset();
  counting_.StartRun();
  pauseRequested_ = false;
  const std::uint64_t startCount = counting_.Instructions();
  // Gives a fault that strikes before the first block has begun a sensible address.
  currentInstruction_ = address;

  spin_.StartRun();
  uc_err status = engine_.Start(address, kReturnTrapAddress, 0);
  // spin_ may stop the engine in the middle of a counter read; each turn completes that read and
  // goes on from the address it returns. A fault ends the loop, since the run is then over.
  while (spin_.Abandoned() && !fault_) {
    status = engine_.Start(spin_.FinishAbandonedRead(), kReturnTrapAddress, 0);
  }
  spin_.EndRun();
  // A block that would overrun the budget was held back; its remaining allowance is run here. This
  // path always leaves a fault, so the engine's earlier status no longer matters.
  if (const std::optional<BudgetTail> tail = bounds_.TakeTail(); tail && !fault_) {
    RunBudgetTail(*tail);
    status = UC_ERR_OK;
  }
  CallResult result;
  if (pauseRequested_ && !fault_) {
    result.paused = true;
    // Counts from the start of this run, so a call that is paused and resumed reports each part
    // separately.
    result.instructions = counting_.Instructions() - startCount;
    return result;
  }
  if (!fault_ && status != UC_ERR_OK) {
    RecordFault(FaultKind::kProcessorException, std::string("emulation ended: ") + uc_strerror(status),
                currentInstruction_);
  }
  // A HLT ends the engine without an error, so the place where it stopped is the only sign that
  // the call did not return.
  if (!fault_ && engine_.Register(UC_X86_REG_EIP) != kReturnTrapAddress) {
    RecordFault(FaultKind::kHalted, "the processor stopped before the call returned", InstructionAtEip());
  }
  result.instructions = counting_.Instructions() - startCount;
  if (fault_) {
    result.fault = std::move(fault_);
    // Moving out of an optional leaves it engaged, so it is emptied explicitly.
    fault_.reset();
  } else {
    result.value = engine_.Register(UC_X86_REG_EAX);
  }
  return result;
}

// The block was stopped before it ran, with its registers as they were then:
// run just its first instructions, then stop at the one past the budget. The
// run ends at that instruction's address rather than after a count of them:
// Unicorn 2.0 drops every translation (and clears its whole code buffer, some
// seconds) at the first run without a count after one with.
void Ia32Emulator::RunBudgetTail(const BudgetTail& tail) {
  const TranslatedBlock& block = blocks_.Translated(tail.address, tail.size);
  // Indexes are from 0: with 3 instructions left, entries 0 to 2 run and entry 3 is the stop. The
  // allowance must be smaller than the block's instruction count, or at() throws.
  const std::uint32_t pastBudget = block.instructions.at(tail.instructions).address;
  engine_.SetRegister(UC_X86_REG_EIP, tail.address);
  // The block is translated again with the stop inside it, and once more
  // after, so no later run stops there.
  engine_.DropTranslations(tail.address, tail.address + tail.size);
  bounds_.SetRunningTail(true);
  const uc_err status = engine_.Start(tail.address, pastBudget, 0);
  bounds_.SetRunningTail(false);
  engine_.DropTranslations(tail.address, tail.address + tail.size);
  // A fault within the allowance came first and is the one to report, so the runaway is not
  // recorded over it.
  if (fault_) {
    return;
  }
  if (status != UC_ERR_OK) {
    RecordFault(FaultKind::kProcessorException, std::string("emulation ended: ") + uc_strerror(status), tail.address);
    return;
  }
  // The run met the instructions before the stop as a block of their own; the
  // fault is counted in the whole one, as the budget found it.
  counting_.Enter(block);
  const std::uint32_t next = engine_.Register(UC_X86_REG_EIP);
  RecordFault(FaultKind::kRunaway, bounds_.BudgetExhausted(), next);
}

// Must be called from a hook, while currentInstruction_ names the instruction about to run.
void Ia32Emulator::PauseCall() {
  // The block's count was taken whole when it began; from here on it has not run.
  counting_.CountUpTo(currentInstruction_, false);
  // Hooks see EIP exact; written anyway, so the saved registers resume here.
  engine_.SetRegister(UC_X86_REG_EIP, currentInstruction_);
  // Saved before the stop is requested, so the context still holds the registers the call has to
  // continue with.
  pausedAt_ = engine_.SaveContext();
  pauseRequested_ = true;
  StopAtReturnTrap();
}

void Ia32Emulator::RequirePaused(const char* what) const {
  if (!pausedAt_) {
    throw EmulatorError(std::string(what) + " needs a paused call");
  }
}

ProcessorSnapshot Ia32Emulator::Save() const {
  RequirePaused("saving the processor");
  return ProcessorSnapshot(*this);
}

// Needs no call to be paused at the moment: pausedAt_ is one of the snapshot's parts, so Resume
// works afterwards even if the earlier call has ended. What spin_ learned is not in the snapshot
// and belongs to another course of execution, so it is dropped.
void Ia32Emulator::Restore(const ProcessorSnapshot& snapshot) {
  if (snapshot.Source() != this) {
    throw EmulatorError("a processor snapshot goes back only to the processor it was taken from");
  }
  snapshot.RestoreTo(*this);
  spin_.Forget();
}

CallResult Ia32Emulator::Resume() {
  RequirePaused("resuming");
  // The context goes back first, since EIP is then read from it. pausedAt_ is cleared before
  // running, so a second Resume needs a new pause or a Restore.
  engine_.RestoreContext(pausedAt_);
  pausedAt_.reset();
  return RunFrom(engine_.Register(UC_X86_REG_EIP));
}

bool Ia32Emulator::InterruptsEnabled() const { return (engine_.Register(UC_X86_REG_EFLAGS) & IA32_EFLAGS_IF) != 0; }

void Ia32Emulator::SetInterruptsEnabled(bool enabled) {
  const std::uint32_t flags = engine_.Register(UC_X86_REG_EFLAGS);
  // Changes the interrupt flag alone; the arithmetic and other flags of the guest stay as they
  // were.
  engine_.SetRegister(UC_X86_REG_EFLAGS, enabled ? flags | IA32_EFLAGS_IF : flags & ~IA32_EFLAGS_IF);
}

Registers Ia32Emulator::ReadRegisters() const {
  // Also read from inside hooks, so nothing here throws: a register Unicorn
  // refuses reads 0 in the report.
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

// An address outside the loaded images comes back with only the address filled in; one inside an
// image but without a nearest symbol still names the image.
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
  // Reads byte by byte because one read of 15, the longest IA32 instruction, would fail as a whole
  // if it ran into unmapped memory. Three bytes before the end of a mapping, this still yields
  // those three for decoding.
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

}  // namespace vorel::emulator
