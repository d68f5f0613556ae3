// The IA32 processor of the emulated machine, on Unicorn. It runs guest code of
// loaded PE32 images against the same device models as the native build:
//   - in/out of 8 and 32 bits go to the PortBus, with the interrupt flag the
//     guest's own cli/sti/popfd left in EFLAGS;
//   - every RDTSC and PAUSE of a loaded image, found by decoding its code
//     sections, is hooked at its address: RDTSC returns the virtual clock's TSC
//     in EDX:EAX and is stepped over, PAUSE charges its cost;
//   - instructions are counted per translated block: each block is decoded once,
//     its instruction count cached, and a fault inside a block is placed at
//     (and counted up to) its exact instruction;
//   - int3 is counted and execution goes on;
//   - each pass of the dead loop (a call of CpuDeadLoopPause) goes to a handler
//     that may release it by writing the loop's release variable;
//   - any fault (unmapped or protected access, undefined instruction, another
//     processor exception, HLT, an exhausted instruction budget, a stage that
//     outlives its bounds) ends the call with a GuestFault report;
//   - a hook may pause the call; its state (registers, writable memory, the
//     stack in use, the counts) is then saved, and can be put back and the
//     call resumed from there as often as wanted.
// All hooks are registered while images and devices are added; adding anything
// after the first Call is refused, because Unicorn 2 does not apply a hook to
// code it has already translated.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Emulator/BlockCache.h"
#include "Platform/Emulator/BlockCounter.h"
#include "Platform/Emulator/CallBounds.h"
#include "Platform/Emulator/DeadLoopWatch.h"
#include "Platform/Emulator/Disassembler.h"
#include "Platform/Emulator/GuestFault.h"
#include "Platform/Emulator/WritableMemory.h"
#include "Platform/Emulator/GuestStack.h"
#include "Platform/Emulator/LoadedImage.h"
#include "Platform/Emulator/MemoryMappedDevice.h"
#include "Platform/Emulator/SpinSkipper.h"
#include "Platform/Emulator/UnicornEngine.h"
#include "Platform/Machine/PortBus.h"
#include "Platform/Machine/SavedParts.h"
#include "Platform/Machine/TimeStampCounter.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::emulator {

struct CallResult {
  std::optional<std::uint32_t> value;  // EAX when the call returned
  std::optional<GuestFault> fault;     // what stopped it otherwise
  bool paused = false;                 // or a hook paused it (PauseCall)
  std::uint64_t instructions = 0;      // executed during this call

  bool Returned() const { return value.has_value(); }
};

class ProcessorSnapshot;

class Ia32Emulator {
 public:
  // Maps the return trap and the stack (filled with its pattern); interrupts
  // start enabled, as on the native processor.
  Ia32Emulator(machine::PortBus& bus, machine::VirtualClock& clock, machine::TimeStampCounter& tsc);
  ~Ia32Emulator();
  Ia32Emulator(const Ia32Emulator&) = delete;
  Ia32Emulator& operator=(const Ia32Emulator&) = delete;

  // Setup, before the first Call.
  const LoadedImage& LoadImage(const PeImage& image, const SymbolTable& linkSymbols, std::uint32_t base);
  void MapMemory(std::uint32_t address, std::uint32_t size, std::uint32_t protection);
  void MapDevice(std::uint32_t address, std::uint32_t size, MemoryMappedDevice& device);
  // Runs `action` each time the instruction at `address` is about to execute.
  void AddCodeHook(std::uint32_t address, std::function<void()> action);
  void SetDeadLoopHandler(DeadLoopHandler handler) { deadLoops_.SetHandler(std::move(handler)); }
  // Runs `action` with the address and size of every instruction, or of every
  // translated block, about to execute anywhere (debugger, line coverage).
  enum class TraceUnit { kInstruction, kBlock };
  void AddTraceHook(TraceUnit unit, std::function<void(std::uint32_t address, std::uint32_t size)> action);
  // Each block of the image loaded `index`-th that starts adds one, saturating,
  // to counters[the offset of its start in the image's code, modulo their
  // number]: a fuzzer's coverage. The counters must outlive the processor.
  void CountBlocksOf(std::size_t index, std::span<std::uint8_t> counters);
  // Sees the first fault of a call where it happens, before the call ends.
  void SetFaultObserver(std::function<void(const GuestFault&)> observer) { faultObserver_ = std::move(observer); }
  // Setup: from here on every guest store to writable memory marks its page,
  // so Restore writes back only the pages stored to since the snapshot, and
  // the stack learns its lowest store, so measuring it looks no lower. The
  // host's own writes are not marked: what it writes there after a Save it
  // writes again after each Restore.
  void TrackGuestStores();
  // Bounds of one stage of a call (0: none): the virtual time it may use and, as
  // the last resort for a loop that touches no device, its instructions. A
  // stage starts with each Call and again at each StartStage.
  void SetStageBounds(machine::Picoseconds virtualTime, std::uint64_t instructions);
  void StartStage();
  // On by default: a loop that reads the time-stamp counter and gives the pause
  // hint until the count passes a mark (a delay, a timed-out wait) runs one pass
  // and skips the others, which count as run: instructions by image and
  // symbol, block counters, counter reads, pauses and virtual time, exactly.
  // Off, every pass runs (to compare against); tracing also runs them all.
  void SetSpinSkipping(bool skipping) { spin_.SetSkipping(skipping); }

  // Calls `function` with cdecl arguments on a fresh stack frame at the top of
  // the stack; stops after `instructionBudget` instructions at the latest.
  CallResult Call(std::uint32_t function, std::span<const std::uint32_t> arguments, std::uint64_t instructionBudget);

  // From a code hook: the call stops before the hooked instruction (its hooks
  // run again when it resumes) and returns paused.
  void PauseCall();
  // While a call is paused: its state, to go back to as often as wanted.
  using Saved = ProcessorSnapshot;
  ProcessorSnapshot Save() const;
  // Makes the snapshot's paused call the one Resume runs on.
  void Restore(const ProcessorSnapshot& snapshot);
  // Runs the paused call on, within what is left of its budget.
  CallResult Resume();

  UnicornEngine& Engine() { return engine_; }
  const UnicornEngine& Engine() const { return engine_; }
  GuestStack& Stack() { return stack_; }
  const std::deque<LoadedImage>& Images() const { return images_; }
  const ProcessorCounters& Counters() const { return counting_.Counts().processor; }
  // Instructions executed inside the image loaded `index`-th (from 0).
  std::uint64_t InstructionsIn(std::size_t index) const { return counting_.Counts().byImage.at(index); }
  // The same by symbol: one count for each of that image's symbols, in the
  // order of its SymbolTable, for the code from that symbol to the next.
  const std::vector<std::uint64_t>& InstructionsBySymbol(std::size_t index) const {
    return counting_.Counts().bySymbol.at(index);
  }
  const std::vector<DeadLoopRecord>& DeadLoops() const { return deadLoops_.Loops(); }
  // The RDTSC and PAUSE instructions found in the loaded images and hooked.
  const std::vector<DecodedInstruction>& HookedInstructions() const { return hookedInstructions_; }

  bool InterruptsEnabled() const;
  void SetInterruptsEnabled(bool enabled);
  Registers ReadRegisters() const;
  CodeLocation Locate(std::uint32_t address) const;
  std::string InstructionAt(std::uint32_t address) const;

 private:
  friend class ProcessorSnapshot;
  // What a hook registered with Unicorn gets as its user data.
  struct AddressHook {
    Ia32Emulator* emulator;
    std::function<void()> action;
  };
  struct TraceHook {
    Ia32Emulator* emulator;
    std::function<void(std::uint32_t, std::uint32_t)> action;
  };
  struct DeviceHook {
    Ia32Emulator* emulator;
    MemoryMappedDevice* device;
  };

  void RequireSetupPhase(const char* what) const;
  void RequirePaused(const char* what) const;
  // Runs from `address` until the call returns, faults or pauses.
  CallResult RunFrom(std::uint32_t address);
  void RunBudgetTail(const BudgetTail& tail);
  void HookAddress(std::uint32_t address, std::function<void()> action);
  void HookDecodedInstructions(const LoadedImage& image);
  void OnDeadLoopPass();

  // Faults. The first fault of a call is the one kept; NoteFault is for hooks
  // that stop Unicorn by their result, RecordFault also stops it from any
  // other hook.
  void NoteFault(FaultKind kind, const std::string& detail, std::uint32_t address);
  void RecordFault(FaultKind kind, const std::string& detail, std::uint32_t address);
  void RecordHostError(const std::exception& error);
  void StopAtReturnTrap();
  // The instruction of the current block that the processor's EIP names after
  // it stopped or raised an exception: EIP itself, or the last instruction when
  // EIP is already past the block.
  std::uint32_t InstructionAtEip() const;
  bool OutlivesStage();
  // A port hook runs for the block's in and out instructions in their order:
  // the next one is the instruction making this access.
  void AdvanceToNextPortInstruction();

  // The callbacks Unicorn calls, with the emulator (or one of its hooks) as user data.
  static void OnNeverAccessed(uc_engine* uc, uc_mem_type type, std::uint64_t address, int size, std::int64_t value,
                              void* self);
  static void OnBlock(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* self);
  static void OnAddress(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* hook);
  static void OnTrace(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* hook);
  static std::uint32_t OnPortIn(uc_engine* uc, std::uint32_t port, int size, void* self);
  static void OnPortOut(uc_engine* uc, std::uint32_t port, int size, std::uint32_t value, void* self);
  static void OnInterrupt(uc_engine* uc, std::uint32_t vector, void* self);
  static bool OnInvalidInstruction(uc_engine* uc, void* self);
  static bool OnBadMemory(uc_engine* uc, uc_mem_type type, std::uint64_t address, int size, std::int64_t value,
                          void* self);
  static std::uint64_t OnDeviceRead(uc_engine* uc, std::uint64_t offset, unsigned size, void* hook);
  static void OnDeviceWrite(uc_engine* uc, std::uint64_t offset, unsigned size, std::uint64_t value, void* hook);

  machine::PortBus& bus_;
  machine::VirtualClock& clock_;
  machine::TimeStampCounter& tsc_;
  UnicornEngine engine_;
  Disassembler disassembler_;
  std::deque<LoadedImage> images_;  // stable addresses: LoadImage hands out references
  std::vector<DecodedInstruction> hookedInstructions_;
  std::deque<AddressHook> addressHooks_;
  std::deque<DeviceHook> deviceHooks_;
  std::deque<TraceHook> traceHooks_;
  std::function<void(const GuestFault&)> faultObserver_;
  BlockCache blocks_{engine_, disassembler_, images_};
  bool started_ = false;

  // The parts of a snapshot (ProcessorSnapshot lists them).
  WritableMemory memory_{engine_};
  GuestStack stack_;
  BlockCounter counting_;
  DeadLoopWatch deadLoops_;
  CallBounds bounds_;
  std::shared_ptr<uc_context> pausedAt_;  // the paused call's registers

  // The call running.
  bool pauseRequested_ = false;
  std::uint32_t currentInstruction_ = 0;
  std::optional<GuestFault> fault_;

  SpinSkipper spin_{{engine_, counting_, bounds_, clock_, tsc_, hookedInstructions_, [this] { StopAtReturnTrap(); },
                     [this](const std::exception& error) { RecordHostError(error); }}};
};

// A paused call with everything the processor had then: writable memory, the
// stack in use, the counts, the dead loops met, the call's bounds and its
// registers.
class ProcessorSnapshot
    : public machine::SavedParts<Ia32Emulator, &Ia32Emulator::memory_, &Ia32Emulator::stack_,
                                 &Ia32Emulator::counting_, &Ia32Emulator::deadLoops_, &Ia32Emulator::bounds_,
                                 &Ia32Emulator::pausedAt_> {
  using SavedParts::SavedParts;
};

}  // namespace vorel::emulator
