// The spin skip: a loop that reads the time-stamp counter and gives the pause
// hint until the count passes a mark (a delay, a timed-out wait) runs one pass
// and skips the others, which count as run: instructions by image and symbol,
// block counters, counter reads, pauses and virtual time, exactly. The
// processor's hooks tell the skipper what runs and, while it probes a spin,
// hand their events to it instead of doing their own work.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Platform/Emulator/BlockCache.h"
#include "Platform/Emulator/BlockCounter.h"
#include "Platform/Emulator/CallBounds.h"
#include "Platform/Emulator/Disassembler.h"
#include "Platform/Emulator/SpinSearch.h"
#include "Platform/Emulator/UnicornEngine.h"
#include "Platform/Machine/TimeStampCounter.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::emulator {

// What the skipper reaches of the processor it runs on.
struct SpinProcessor {
  UnicornEngine& engine;
  BlockCounter& counting;
  const CallBounds& bounds;
  machine::VirtualClock& clock;
  machine::TimeStampCounter& tsc;
  const std::vector<DecodedInstruction>& hookedInstructions;  // the RDTSC and PAUSE hooked
  // From a hook: ends the running emulation before anything else executes.
  std::function<void()> stopRun;
  // From a hook: ends the call with a host error.
  std::function<void(const std::exception&)> failRun;
};

class SpinSkipper {
 public:
  explicit SpinSkipper(SpinProcessor processor) : processor_(std::move(processor)) {}

  // On by default; off, every pass runs (to compare against).
  void SetSkipping(bool skipping) { skipping_ = skipping; }
  // Tracing sees every instruction or block, so from here on every pass runs.
  void RunEveryPass() { traced_ = true; }
  // A pass through a code hook at `address` runs: the hook has work to do.
  void KeepPassesThrough(std::uint32_t address) { watchedAddresses_.push_back(address); }

  // What the processor's hooks tell it while no probe runs.
  void NoteBlock(const TranslatedBlock* block);
  // Since the last read, a block ran that a probe cannot replay.
  void BreakPass() { spin_.blocksBroken = true; }
  void NoteDeviceAccess() { deviceAccesses_++; }
  // The RDTSC `read` is about to execute (its cost is counted): skips the
  // spin's passes if it may, gives the read its count and steps over it.
  void OnTscRead(const DecodedInstruction& read);
  // A new call, or the processor put back to a snapshot: no read to compare with.
  void Forget();

  // While probing, the processor's hooks hand their events here. A block or
  // code hook can redirect the run; the others abandon the probe.
  bool Probing() const { return spin_.probing; }
  void ProbeBlock(std::uint32_t address, std::uint32_t size);
  void ProbeAddress(std::uint32_t address);
  void AbandonProbe();

  // Around each run of the emulation: a probe abandoned stops it, and the run
  // goes on from the address FinishAbandonedRead gives.
  void StartRun() { spin_.probing = false; }
  bool Abandoned() const { return spin_.abandoned; }
  std::uint32_t FinishAbandonedRead();
  void EndRun() { spin_.abandoned = false; }

 private:
  // What a read saw.
  struct SpinRead {
    std::uint32_t site = 0;  // the RDTSC instruction
    std::uint32_t size = 0;
    std::uint32_t esp = 0;
    std::array<std::uint32_t, 5> registers{};  // EBX, ECX, ESI, EDI, EBP
    std::uint32_t controlFlags = 0;
    ProcessorCounters counters;
    std::uint64_t deviceAccesses = 0;
    machine::Picoseconds time = 0;
  };
  // The spin running, and the blocks run since its last read.
  struct Spin {
    std::optional<SpinRead> last;
    std::vector<const TranslatedBlock*> blocks;  // since the last read
    bool blocksBroken = false;                  // some block since it cannot be replayed
    std::uint32_t reads = 0;                    // reads of the spin running
    std::unordered_map<std::uint64_t, std::uint32_t> readsBefore;  // by spin: its last run's reads
    // One pass: from after a read to the next one, as the read that probes it saw.
    std::vector<const TranslatedBlock*> pass;
    std::uint64_t passInstructions = 0;
    machine::Picoseconds passTime = 0;
    std::shared_ptr<uc_context> context;  // the registers at that read (one, reused)
    // While probes run from that read, inside the running emulation.
    bool probing = false;
    std::optional<SpinSearch> search;
    std::size_t probeRead = 0;  // the reads of the probe that went on so far
    std::size_t probeBlock = 0;
    // A probe met what a pass never does (a device, a fault): the run stopped,
    // and the read goes on from the processor's run loop with nothing skipped.
    bool abandoned = false;
  };

  SpinRead CaptureSpinRead(const DecodedInstruction& read) const;
  bool IsOnePass(const SpinRead& last, const SpinRead& now) const;
  // A probe ends when it leaves the pass or its last read goes on, and the
  // next one starts (or the spin is skipped) from the read's registers, before
  // anything else executes.
  void EndProbe();
  void StartProbe();
  void ProbeFailed(const std::exception& error);
  std::uint64_t SkippablePasses() const;
  std::uint64_t ExpectedPasses() const;
  // Counts `passes` skipped passes as run and lets the read give the count the
  // last of them would have seen.
  void SkipPasses(std::uint64_t passes);

  SpinProcessor processor_;
  bool skipping_ = true;
  bool traced_ = false;
  std::vector<std::uint32_t> watchedAddresses_;
  std::uint64_t deviceAccesses_ = 0;  // port and memory-mapped device accesses
  Spin spin_;
};

}  // namespace vorel::emulator
