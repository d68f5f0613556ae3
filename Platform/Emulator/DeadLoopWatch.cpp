/*
 * Groups successive passes into loops and asks the handler about each pass.
 */
#include "Platform/Emulator/DeadLoopWatch.h"

namespace vorel::emulator {

std::pair<DeadLoopPass, DeadLoopDecision> DeadLoopWatch::Pass(const CodeLocation& caller,
                                                              std::uint32_t releaseAddress) {
  DeadLoopPass pass;
  pass.caller = caller;
  pass.releaseAddress = releaseAddress;
  // Only the latest record is compared, so a loop met again after another one, or after its
  // release, gets a new record whose passes start from 1.
  const bool sameLoop = !loops_.empty() && !loops_.back().released && loops_.back().releaseAddress == releaseAddress &&
                        loops_.back().caller.address == caller.address;
  if (!sameLoop) {
    loops_.push_back({caller, releaseAddress, 0, false});
  }
  pass.pass = ++loops_.back().passes;
  const DeadLoopDecision decision = handler_ ? handler_(pass) : DeadLoopDecision::kStop;
  return {pass, decision};
}

}  // namespace vorel::emulator
