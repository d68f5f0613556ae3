// The guest stack: a region filled with a known pattern before code runs, so the
// deepest point code has written to can be found afterwards, and so that stack
// bytes nobody wrote are recognisable wherever they turn up. Its bytes are host
// memory that the guest reaches through a memory-mapped region: Unicorn 2.0
// takes every store to its own RAM through a check for code written over, which
// costs several times what a callback's copy does.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Emulator/UnicornEngine.h"

namespace vorel::emulator {

class GuestStack {
 public:
  // The pattern repeats every four bytes, keyed by the address.
  static constexpr std::array<std::uint8_t, 4> kFillPattern{0xA5, 0x5A, 0xC3, 0x3C};
  static constexpr std::uint8_t FillByteAt(std::uint32_t address) { return kFillPattern[address % kFillPattern.size()]; }

  // Maps [base, base + size) as read-write, not executable, and fills it. The
  // bytes live in host memory, so measuring and refilling never go through the
  // engine.
  GuestStack(UnicornEngine& engine, std::uint32_t base, std::uint32_t size);
  GuestStack(const GuestStack&) = delete;
  GuestStack& operator=(const GuestStack&) = delete;

  std::uint32_t Base() const { return base_; }
  std::uint32_t Top() const { return base_ + size_; }

  // Puts the pattern back in [Base(), below): everything below a live stack
  // pointer is free, so a measurement can start afresh from there.
  void Refill(std::uint32_t below);

  // Bytes between the top and the lowest byte that no longer holds the pattern.
  std::uint32_t DeepestUse() const;

  // DeepestUse, then Refill(below), with one look at the stack.
  std::uint32_t MeasureAndRefill(std::uint32_t below);

  // From here on every guest store into the stack is hooked, and the owner
  // reports its own (NoteStore), so measuring looks no lower than the lowest one.
  void TrackStores();
  void NoteStore(std::uint32_t address) { patternBelow_ = std::min(patternBelow_, address); }

  // The bytes in use, from the deepest use up to the top.
  using Saved = std::vector<std::uint8_t>;
  Saved Save() const;
  // Puts saved bytes back at the top, and the pattern wherever the stack was
  // written below them since.
  void Restore(std::span<const std::uint8_t> saved);

 private:
  // The guest's loads and stores of the stack.
  static std::uint64_t OnGuestRead(uc_engine* uc, std::uint64_t offset, unsigned size, void* self);
  static void OnGuestWrite(uc_engine* uc, std::uint64_t offset, unsigned size, std::uint64_t value, void* self);
  static void OnStore(uc_engine* uc, uc_mem_type type, std::uint64_t address, int size, std::int64_t value,
                      void* self);

  UnicornEngine& engine_;
  std::uint32_t base_;
  std::uint32_t size_;
  std::vector<std::uint8_t> memory_;   // the stack's bytes, mapped into the guest
  std::vector<std::uint8_t> pattern_;  // what every byte holds when free
  bool storesTracked_ = false;
  std::uint32_t patternBelow_;  // every byte below holds the pattern: the base, unless stores are tracked
};

}  // namespace vorel::emulator
