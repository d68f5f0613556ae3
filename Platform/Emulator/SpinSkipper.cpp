// The spin skip: a loop that reads the time-stamp counter and gives the pause
// hint until the count passes a mark runs thousands of identical passes, each a
// few instructions and two hooks. Once two reads at the same place a pass apart
// show one (the same registers and stack but for the count, one pause, no device
// access, and blocks that store nothing but a call's return address), probes find
// after how many more passes a read ends the loop: from the registers of the
// read, the pass's blocks run with a later count, touching no device and counting
// nothing, until a block leaves the pass (the loop ends) or the next read comes
// (it goes on). The probes run inside the emulation that met the read: each one
// starts and ends in a hook, by putting the read's registers back. The passes in
// between count as run, and the read gives the count the loop ends on.
#include "Platform/Emulator/SpinSkipper.h"

#include <algorithm>

#include "Hardware/ProcessorFlags.h"

namespace vorel::emulator {

namespace {

// A longer pass is not the kind of spin this is for.
constexpr std::size_t kMostPassBlocks = 16;
constexpr std::uint32_t kControlFlags = IA32_EFLAGS_IF | 0x00000400 | 0x00000100;  // IF, DF, TF
constexpr std::uint64_t kMostSkippedPasses = std::uint64_t{1} << 40;

// One spin: where it reads, on which stack (the pass's blocks, which a probe
// follows, say from where it was called).
std::uint64_t SpinKey(std::uint32_t site, std::uint32_t esp) { return (static_cast<std::uint64_t>(site) << 32) | esp; }

// Whole passes that fit in `room`, less one, so that no bound a skipped pass
// would have met is reached.
std::uint64_t PassesWithin(std::uint64_t room, std::uint64_t cost) {
  const std::uint64_t fit = cost == 0 ? kMostSkippedPasses : room / cost;
  return fit > 1 ? fit - 1 : 0;
}

}  // namespace

SpinSkipper::SpinRead SpinSkipper::CaptureSpinRead(const DecodedInstruction& read) const {
  SpinRead captured;
  captured.site = read.address;
  captured.size = read.size;
  processor_.engine.TryRegister(UC_X86_REG_ESP, captured.esp);
  const uc_x86_reg kept[] = {UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
  for (std::size_t index = 0; index < std::size(kept); index++) {
    processor_.engine.TryRegister(kept[index], captured.registers[index]);
  }
  std::uint32_t flags = 0;
  processor_.engine.TryRegister(UC_X86_REG_EFLAGS, flags);
  captured.controlFlags = flags & kControlFlags;
  captured.counters = processor_.counting.Counts().processor;
  captured.deviceAccesses = deviceAccesses_;
  captured.time = processor_.clock.Now();
  return captured;
}

bool SpinSkipper::IsOnePass(const SpinRead& last, const SpinRead& now) const {
  if (now.site != last.site || now.esp != last.esp || now.registers != last.registers || now.controlFlags != last.controlFlags) {
    return false;
  }
  if (now.counters.pauses != last.counters.pauses + 1 || now.counters.tscReads != last.counters.tscReads + 1 ||
      now.counters.breakpoints != last.counters.breakpoints ||
      now.counters.deadLoopPasses != last.counters.deadLoopPasses || now.deviceAccesses != last.deviceAccesses) {
    return false;
  }
  if (spin_.blocksBroken || spin_.blocks.empty() || spin_.blocks.size() > kMostPassBlocks) {
    return false;
  }
  std::uint64_t instructions = 0;
  for (const TranslatedBlock* block : spin_.blocks) {
    const std::uint32_t start = block->instructions.front().address;
    const bool watched = std::any_of(watchedAddresses_.begin(), watchedAddresses_.end(),
                                     [&](std::uint32_t address) { return address >= start && address < block->end; });
    if (!block->quiet || watched) {
      return false;
    }
    instructions += block->instructions.size();
  }
  return instructions == now.counters.instructions - last.counters.instructions;
}

void SpinSkipper::NoteBlock(const TranslatedBlock* block) {
  if (spin_.blocks.size() <= kMostPassBlocks) {
    spin_.blocks.push_back(block);
  }
}

void SpinSkipper::Forget() {
  spin_.last.reset();
  spin_.blocks.clear();
}

void SpinSkipper::OnTscRead(const DecodedInstruction& read) {
  const SpinRead now = CaptureSpinRead(read);
  const bool onePass = spin_.last && IsOnePass(*spin_.last, now);
  if (onePass) {
    spin_.reads++;
    spin_.pass = spin_.blocks;
    spin_.passInstructions = now.counters.instructions - spin_.last->counters.instructions;
    spin_.passTime = now.time - spin_.last->time;
  } else {
    if (spin_.last && spin_.reads > 1) {
      spin_.readsBefore[SpinKey(spin_.last->site, spin_.last->esp)] = spin_.reads;
    }
    spin_.reads = 1;
  }
  spin_.last = now;
  spin_.blocks.clear();
  spin_.blocksBroken = false;

  if (onePass && skipping_ && !traced_) {
    if (!spin_.context) {
      spin_.context = processor_.engine.SaveContext();
    } else {
      processor_.engine.SaveContext(*spin_.context);
    }
    spin_.search.emplace(SkippablePasses(), ExpectedPasses());
    if (!spin_.search->Done()) {
      StartProbe();
      return;
    }
  }
  SkipPasses(0);
}

std::uint64_t SpinSkipper::ExpectedPasses() const {
  const auto before = spin_.readsBefore.find(SpinKey(spin_.last->site, spin_.last->esp));
  return before != spin_.readsBefore.end() && before->second > spin_.reads ? before->second - spin_.reads : 0;
}

void SpinSkipper::StartProbe() {
  const std::uint64_t passes = spin_.search->Probe()[spin_.probeRead];
  const std::uint64_t count = processor_.tsc.ReadAt(processor_.clock.Now() + passes * spin_.passTime);
  processor_.engine.SetRegister(UC_X86_REG_EAX, static_cast<std::uint32_t>(count));
  processor_.engine.SetRegister(UC_X86_REG_EDX, static_cast<std::uint32_t>(count >> 32));
  processor_.engine.SetRegister(UC_X86_REG_EIP, spin_.last->site + spin_.last->size);
  spin_.probeBlock = 0;
  spin_.probing = true;
}

void SpinSkipper::ProbeBlock(std::uint32_t address, std::uint32_t size) {
  const std::size_t index = spin_.probeBlock;
  if (index < spin_.pass.size()) {
    const TranslatedBlock& expected = *spin_.pass[index];
    if (expected.instructions.front().address == address && expected.end == address + size) {
      spin_.probeBlock++;
      return;
    }
  }
  EndProbe();
}

void SpinSkipper::ProbeAddress(std::uint32_t address) {
  if (address == spin_.last->site) {
    // The pass went on to the next read: the next count, or the probe's end.
    if (spin_.probeBlock == spin_.pass.size() && ++spin_.probeRead < spin_.search->Probe().size()) {
      try {
        StartProbe();
      } catch (const std::exception& error) {
        ProbeFailed(error);
      }
    } else {
      EndProbe();
    }
    return;
  }
  const bool pause = std::any_of(processor_.hookedInstructions.begin(), processor_.hookedInstructions.end(),
                                 [&](const DecodedInstruction& hooked) {
                                   return hooked.address == address && hooked.kind == InstructionKind::kPause;
                                 });
  if (!pause) {
    EndProbe();
  }
}

// From a block or code hook, where a write of EIP takes effect before anything
// else executes.
void SpinSkipper::EndProbe() {
  try {
    processor_.engine.RestoreContext(spin_.context);
    spin_.probing = false;
    spin_.search->Went(spin_.probeRead);
    spin_.probeRead = 0;
    if (!spin_.search->Done()) {
      StartProbe();
      return;
    }
    SkipPasses(spin_.search->Passes());
  } catch (const std::exception& error) {
    ProbeFailed(error);
  }
}

void SpinSkipper::ProbeFailed(const std::exception& error) {
  spin_.probing = false;
  processor_.failRun(error);
}

// From the other hooks, where the instruction or its block goes on.
void SpinSkipper::AbandonProbe() {
  spin_.probing = false;
  spin_.abandoned = true;
  processor_.stopRun();
}

std::uint32_t SpinSkipper::FinishAbandonedRead() {
  spin_.abandoned = false;
  processor_.engine.RestoreContext(spin_.context);
  SkipPasses(0);
  return spin_.last->site + spin_.last->size;
}

std::uint64_t SpinSkipper::SkippablePasses() const {
  const std::uint64_t instructions = processor_.counting.Instructions();
  const CallBounds::Progress bounds = processor_.bounds.Save();
  const auto room = [](std::uint64_t end, std::uint64_t at) { return end > at ? end - at : 0; };
  std::uint64_t passes = PassesWithin(room(bounds.budgetEnd, instructions), spin_.passInstructions);
  if (bounds.stageInstructionEnd != 0) {
    passes = std::min(passes, PassesWithin(room(bounds.stageInstructionEnd, instructions), spin_.passInstructions));
  }
  if (bounds.stageDeadline != 0) {
    passes = std::min(passes, PassesWithin(room(bounds.stageDeadline, processor_.clock.Now()), spin_.passTime));
  }
  return std::min(passes, kMostSkippedPasses);
}

void SpinSkipper::SkipPasses(std::uint64_t passes) {
  if (passes != 0) {
    for (const TranslatedBlock* block : spin_.pass) {
      processor_.counting.Count(*block, block->instructions.size() * passes);
      if (block->blockCounter != nullptr) {
        *block->blockCounter = static_cast<std::uint8_t>(std::min<std::uint64_t>(UINT8_MAX, *block->blockCounter + passes));
      }
    }
    processor_.counting.Processor().tscReads += passes;
    processor_.counting.Processor().pauses += passes;
    processor_.clock.Advance(passes * spin_.passTime);
    spin_.reads += static_cast<std::uint32_t>(passes);
    // The skipped passes' reads are this one's past: the next read compares with it.
    spin_.last->counters = processor_.counting.Counts().processor;
    spin_.last->time = processor_.clock.Now();
  }
  const std::uint64_t count = processor_.tsc.Read();
  processor_.engine.SetRegister(UC_X86_REG_EAX, static_cast<std::uint32_t>(count));
  processor_.engine.SetRegister(UC_X86_REG_EDX, static_cast<std::uint32_t>(count >> 32));
  processor_.engine.SetRegister(UC_X86_REG_EIP, spin_.last->site + spin_.last->size);
}

}  // namespace vorel::emulator
