/*
 * Looks blocks up by address and size in three steps: a small table of recent hits, the map of
 * known blocks, and finally Decode. Decode ties a block to its image, symbol and coverage counter
 * once and stores the counter's address in it, so CountBlocksOf has no effect on blocks decoded
 * earlier.
 */
#include "Platform/Emulator/BlockCache.h"

#include <algorithm>

#include <vector>

#include "Platform/Emulator/EmulatorError.h"

namespace vorel::emulator {

namespace {

// From the start of the image's first code section (its start, without one).
std::uint32_t CodeOffset(const LoadedImage& image, std::uint32_t address) {
  // The section's end is not checked, so an address past it is still measured from its start. With
  // base 0x10000 and code at 0x1000, address 0x11234 gives 0x234, which 256 counters fold to 0x34.
  for (const PeSection& section : image.sections) {
    if (section.executable && address >= image.base + section.virtualAddress) {
      return address - (image.base + section.virtualAddress);
    }
  }
  return address - image.base;
}

}  // namespace

void BlockCache::CountBlocksOf(std::size_t index, std::span<std::uint8_t> counters) {
  if (index >= images_.size() || counters.empty()) {
    throw EmulatorError("blocks can be counted only of a loaded image, into one counter at least");
  }
  countedImage_ = index;
  blockCounters_ = counters;
}

const TranslatedBlock& BlockCache::Translated(std::uint32_t address, std::uint32_t size) {
  const std::uint64_t key = (static_cast<std::uint64_t>(address) << 32) | size;
  // Mixing in the higher bits keeps blocks with equal low bits apart: 0x400000 falls in slot 0 and
  // 0x401000 in slot 4. The size is not part of the slot, hence the comparison of the whole key.
  RecentBlock& recent = recentBlocks_[(address ^ (address >> 10)) % kRecentBlocks];
  if (recent.block != nullptr && recent.key == key) {
    return *recent.block;
  }
  if (const auto known = blocks_.find(key); known != blocks_.end()) {
    recent = {key, &known->second};
    return known->second;
  }
  const TranslatedBlock& added = blocks_.emplace(key, Decode(address, size)).first->second;
  recent = {key, &added};
  return added;
}

TranslatedBlock BlockCache::Decode(std::uint32_t address, std::uint32_t size) const {
  TranslatedBlock block;
  std::vector<std::uint8_t> code(size);
  if (engine_.TryRead(address, code)) {
    block.instructions = disassembler_.DecodeBlock(code, address);
  }
  // Unreadable code and an undecodable first byte both end here, so a block holds at least one
  // instruction.
  if (block.instructions.empty()) {
    block.instructions.push_back({address, false});  // it faults at its first byte
  }
  block.end = address + size;
  block.quiet = std::none_of(block.instructions.begin(), block.instructions.end(),
                             [](const BlockInstruction& instruction) {
                               return instruction.portAccess || instruction.storesMemory;
                             });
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
  return block;
}

}  // namespace vorel::emulator
