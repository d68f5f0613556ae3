/*
 * Words the reasons for ending a call. The deadline is tested first, so it is the reason given
 * when both stage bounds are passed.
 */
#include "Platform/Emulator/CallBounds.h"

namespace vorel::emulator {

std::string CallBounds::BudgetExhausted() const {
  return "no return within " + std::to_string(progress_.budget) + " instructions";
}

std::optional<std::string> CallBounds::StageOutlived(std::uint64_t instructions, machine::Picoseconds now) const {
  if (progress_.stageDeadline != 0 && now > progress_.stageDeadline) {
    return "one call spun for more than " + std::to_string(stageTimeBound_ / machine::kPicosecondsPerSecond) +
           " s of virtual time";
  }
  // Reaching the bound is allowed: a stage begun at 1000 with a bound of 500 passes at 1500 and
  // fails at 1501.
  if (progress_.stageInstructionEnd != 0 && instructions > progress_.stageInstructionEnd) {
    return "one call ran " + std::to_string(stageInstructionBound_) + " instructions without returning";
  }
  return std::nullopt;
}

}  // namespace vorel::emulator
