// The translated blocks of guest code met so far, each decoded once: its
// instructions, the image and symbol it belongs to and, for the image whose
// blocks a fuzzer counts, its coverage counter. Node-based, so a block stays
// where it is while others are added.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>

#include "Platform/Emulator/BlockCounter.h"
#include "Platform/Emulator/Disassembler.h"
#include "Platform/Emulator/LoadedImage.h"
#include "Platform/Emulator/UnicornEngine.h"

namespace vorel::emulator {

class BlockCache {
 public:
  BlockCache(const UnicornEngine& engine, const Disassembler& disassembler, const std::deque<LoadedImage>& images)
      : engine_(engine), disassembler_(disassembler), images_(images) {}
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // Each block of the image loaded `index`-th that starts adds one, saturating,
  // to counters[the offset of its start in the image's code, modulo their
  // number]. Before any block is translated.
  void CountBlocksOf(std::size_t index, std::span<std::uint8_t> counters);

  // The block of `size` bytes at `address`, decoded when first met.
  const TranslatedBlock& Translated(std::uint32_t address, std::uint32_t size);

 private:
  TranslatedBlock Decode(std::uint32_t address, std::uint32_t size) const;

  const UnicornEngine& engine_;
  const Disassembler& disassembler_;
  const std::deque<LoadedImage>& images_;
  std::unordered_map<std::uint64_t, TranslatedBlock> blocks_;
  // The blocks met last, by their key's low bits: most lookups end here.
  struct RecentBlock {
    std::uint64_t key = 0;
    const TranslatedBlock* block = nullptr;
  };
  static constexpr std::size_t kRecentBlocks = 1024;
  std::array<RecentBlock, kRecentBlocks> recentBlocks_{};
  std::size_t countedImage_ = 0;
  std::span<std::uint8_t> blockCounters_;
};

}  // namespace vorel::emulator
