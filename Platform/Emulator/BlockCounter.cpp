/*
 * Corrects the counts when a block stops part way, and hands out its port instructions one at a
 * time. Both rely on Enter having set the current block and do nothing outside one.
 */
#include "Platform/Emulator/BlockCounter.h"

namespace vorel::emulator {

void BlockCounter::AddImage(std::size_t symbols) {
  counts_.byImage.push_back(0);
  counts_.bySymbol.emplace_back(symbols + 1, 0);
}

void BlockCounter::CountUpTo(std::uint32_t address, bool includingIt) {
  if (block_ == nullptr) {
    return;
  }
  const auto& instructions = block_->instructions;
  for (std::size_t index = 0; index < instructions.size(); index++) {
    if (instructions[index].address == address) {
      // The difference may wrap below zero: a block of 10 entered at 100 has brought the count to
      // 110, so a fault at index 3, included, adds 100 + 4 - 110 and takes back 6.
      Count(*block_, blockStartCount_ + index + (includingIt ? 1 : 0) - counts_.processor.instructions);
      return;
    }
  }
}

std::optional<std::uint32_t> BlockCounter::NextPortInstruction() {
  if (block_ == nullptr) {
    return std::nullopt;
  }
  const auto& instructions = block_->instructions;
  while (portCursor_ < instructions.size() && !instructions[portCursor_].portAccess) {
    portCursor_++;
  }
  if (portCursor_ < instructions.size()) {
    return instructions[portCursor_++].address;
  }
  return std::nullopt;
}

}  // namespace vorel::emulator
