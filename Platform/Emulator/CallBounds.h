// How long one call of guest code may run: its instruction budget, and the
// bounds of each stage of it (virtual time and, as the last resort for a loop
// that touches no device, instructions). A block that would cross the budget
// is run alone up to it (the budget tail), so a call stops exactly at the
// instruction past its budget.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Machine/VirtualClock.h"

namespace vorel::emulator {

// The first instructions of a block that would cross the call's budget.
struct BudgetTail {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  std::uint64_t instructions = 0;
};

class CallBounds {
 public:
  // Where the call stands against its bounds: the part of a snapshot.
  struct Progress {
    std::uint64_t budget = 0;
    std::uint64_t budgetEnd = 0;                // the instruction count the call may reach
    machine::Picoseconds stageDeadline = 0;     // 0: none
    std::uint64_t stageInstructionEnd = 0;      // 0: none
  };
  using Saved = Progress;
  Saved Save() const { return progress_; }
  void Restore(const Saved& saved) { progress_ = saved; }

  // Bounds of every stage (0: none); they hold from the next stage on.
  void SetStageBounds(machine::Picoseconds virtualTime, std::uint64_t instructions) {
    stageTimeBound_ = virtualTime;
    stageInstructionBound_ = instructions;
  }
  // A call begins at `instructions` counted, with `budget` more allowed; its
  // first stage begins with it.
  void StartCall(std::uint64_t budget, std::uint64_t instructions, machine::Picoseconds now) {
    progress_.budget = budget;
    progress_.budgetEnd = instructions + budget;
    StartStage(instructions, now);
  }
  void StartStage(std::uint64_t instructions, machine::Picoseconds now) {
    progress_.stageDeadline = stageTimeBound_ == 0 ? 0 : now + stageTimeBound_;
    progress_.stageInstructionEnd = stageInstructionBound_ == 0 ? 0 : instructions + stageInstructionBound_;
  }

  // Instructions the call may still run.
  std::uint64_t Left(std::uint64_t instructions) const { return progress_.budgetEnd - instructions; }
  // "no return within N instructions"
  std::string BudgetExhausted() const;
  // Why the stage has outlived its bounds, if it has.
  std::optional<std::string> StageOutlived(std::uint64_t instructions, machine::Picoseconds now) const;

  // The block that would cross the budget was stopped before it ran: its tail
  // is run once the emulation has stopped.
  void StopAtBudget(const BudgetTail& tail) { tail_ = tail; }
  // The tail to run, if any; from then on there is none.
  std::optional<BudgetTail> TakeTail() { return std::exchange(tail_, std::nullopt); }
  // Whether the tail is what runs now (its instructions are counted after it ran).
  bool RunningTail() const { return runningTail_; }
  void SetRunningTail(bool running) { runningTail_ = running; }

 private:
  Progress progress_;
  std::optional<BudgetTail> tail_;
  bool runningTail_ = false;
  machine::Picoseconds stageTimeBound_ = 0;
  std::uint64_t stageInstructionBound_ = 0;
};

}  // namespace vorel::emulator
