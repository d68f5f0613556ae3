// Instructions counted a translated block at a time: each block adds its whole
// count as it begins, and a fault or a pause inside it takes back the
// instructions that did not run. The counts are by run, by image and by symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Emulator/Disassembler.h"

namespace vorel::emulator {

struct ProcessorCounters {
  std::uint64_t instructions = 0;
  std::uint64_t breakpoints = 0;
  std::uint64_t tscReads = 0;
  std::uint64_t pauses = 0;
  std::uint64_t deadLoopPasses = 0;
};

struct ExecutionCounts {
  ProcessorCounters processor;
  std::vector<std::uint64_t> byImage;
  // For each image, one count per symbol of its SymbolTable and one past them:
  // the code before the first.
  std::vector<std::vector<std::uint64_t>> bySymbol;
};

// A block of guest code as the processor translated it, decoded once.
struct TranslatedBlock {
  std::vector<BlockInstruction> instructions;
  std::uint32_t end = 0;       // the address after its last byte
  std::size_t image = 0;       // index of its loaded image, or their number outside any
  std::size_t symbol = 0;      // index in that image's symbols, or their count without one
  std::uint8_t* blockCounter = nullptr;  // a fuzzer's coverage counter for the block, if any
  // Neither a port instruction nor a store (a call's return address aside): a
  // pass of a spin may be skipped through it.
  bool quiet = false;
};

class BlockCounter {
 public:
  // The counts are the part of a snapshot; the block executing is not.
  using Saved = ExecutionCounts;
  Saved Save() const { return counts_; }
  void Restore(const Saved& saved) { counts_ = saved; }

  // One more loaded image with `symbols` symbols.
  void AddImage(std::size_t symbols);

  ProcessorCounters& Processor() { return counts_.processor; }
  const ExecutionCounts& Counts() const { return counts_; }
  std::uint64_t Instructions() const { return counts_.processor.instructions; }

  // A run begins outside any block.
  void StartRun() { block_ = nullptr; }
  // `block` is about to execute: the counts before it are kept, and its in and
  // out instructions are looked for from its first.
  void Enter(const TranslatedBlock& block) {
    block_ = &block;
    blockStartCount_ = counts_.processor.instructions;
    portCursor_ = 0;
  }
  const TranslatedBlock* Current() const { return block_; }

  // Adds `instructions` (modulo 2^64, so a correction may take some back) to
  // the run's, the block's image's and its symbol's counts.
  void Count(const TranslatedBlock& block, std::uint64_t instructions) {
    counts_.processor.instructions += instructions;
    if (block.image < counts_.byImage.size()) {
      counts_.byImage[block.image] += instructions;
      counts_.bySymbol[block.image][block.symbol] += instructions;
    }
  }
  // Counts the current block up to its instruction at `address`, that one
  // included or not, when the block holds one there: a fault there is where
  // the count stops, a pause there is before it.
  void CountUpTo(std::uint32_t address, bool includingIt);
  // A port hook runs for the block's in and out instructions in their order:
  // the next one is the instruction making this access.
  std::optional<std::uint32_t> NextPortInstruction();

 private:
  ExecutionCounts counts_;
  const TranslatedBlock* block_ = nullptr;  // the block executing
  std::uint64_t blockStartCount_ = 0;       // instructions counted before it
  std::size_t portCursor_ = 0;              // its next instruction that may be in or out
};

}  // namespace vorel::emulator
