/*
 * Keeps the emulated stack in a host buffer beside a full copy of its fill pattern, and measures
 * use by comparing the two. Guest loads and stores arrive through the device callbacks and touch
 * just the buffer. Measuring, refilling, saving and restoring all rest on DeepestUse, which starts
 * its search at patternBelow_. That bound must never lie above a byte that differs from the
 * pattern, so once stores are tracked, each write lowers it, and a refill may raise it again.
 */
#include "Platform/Emulator/GuestStack.h"

#include <algorithm>
#include <cstring>

#include "Platform/Emulator/EmulatorError.h"

namespace vorel::emulator {

namespace {

// Compared a page at a time, then a line at a time: most of the stack is never
// used, and few long compares find the first used page quickly.
constexpr std::uint32_t kScanPage = 4096;
constexpr std::uint32_t kScanChunk = 64;

// The callbacks get byte pointers of any alignment; memcpy with a fixed size reads them without an
// aligned or aliased access.
template <typename Value>
std::uint64_t LoadAs(const std::uint8_t* bytes) {
  Value value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename Value>
void StoreAs(std::uint8_t* bytes, std::uint64_t value) {
  const auto narrowed = static_cast<Value>(value);
  std::memcpy(bytes, &narrowed, sizeof narrowed);
}

}  // namespace

// The engine keeps `this` as the callbacks' user data, so the object must stay at one address
// while the region is mapped.
GuestStack::GuestStack(UnicornEngine& engine, std::uint32_t base, std::uint32_t size)
    : engine_(engine), base_(base), size_(size), memory_(size), pattern_(size), patternBelow_(base) {
  for (std::uint32_t index = 0; index < size_; index++) {
    pattern_[index] = FillByteAt(base_ + index);
  }
  memory_ = pattern_;
  engine_.MapDevice(base_, size_, &OnGuestRead, &OnGuestWrite, this);
}

void GuestStack::Refill(std::uint32_t below) { MeasureAndRefill(below); }

std::uint32_t GuestStack::MeasureAndRefill(std::uint32_t below) {
  const std::uint32_t deepest = DeepestUse();
  // A bound above the stack is cut to its top, so the copy below cannot run past the buffer.
  below = std::min(below, Top());
  // Below the deepest use every byte holds the pattern already.
  const std::uint32_t used = Top() - deepest;
  // With base 0x1000, top 0x2000 and 0x100 bytes in use, `used` is 0x1F00; a `below` of 0x1F80
  // copies 0x80 bytes at offset 0xF00. A `below` at or under 0x1F00 copies nothing.
  if (below > base_ && used < below) {
    std::memcpy(memory_.data() + (used - base_), pattern_.data() + (used - base_), below - used);
  }
  if (storesTracked_) {
    patternBelow_ = std::max(used, below);
  }
  return deepest;
}

// Each width copied as itself: a copy of a variable length into a 64-bit value
// stalls the load that follows it.
std::uint64_t GuestStack::OnGuestRead(uc_engine*, std::uint64_t offset, unsigned size, void* self) {
  const std::uint8_t* bytes = static_cast<GuestStack*>(self)->memory_.data() + offset;
  switch (size) {
    case 1:
      return *bytes;
    case 2:
      return LoadAs<std::uint16_t>(bytes);
    case 4:
      return LoadAs<std::uint32_t>(bytes);
    default:
      return LoadAs<std::uint64_t>(bytes);
  }
}

void GuestStack::OnGuestWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* self) {
  std::uint8_t* bytes = static_cast<GuestStack*>(self)->memory_.data() + offset;
  switch (size) {
    case 1:
      *bytes = static_cast<std::uint8_t>(value);
      return;
    case 2:
      StoreAs<std::uint16_t>(bytes, value);
      return;
    case 4:
      StoreAs<std::uint32_t>(bytes, value);
      return;
    default:
      StoreAs<std::uint64_t>(bytes, value);
      return;
  }
}

void GuestStack::TrackStores() {
  // The end of a hook's range is inclusive, hence the last byte and not Top().
  engine_.AddHook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&OnStore), this, base_, Top() - 1);
  storesTracked_ = true;
  // Stores made before the hook existed were not noted, so the bound starts from a measurement.
  patternBelow_ = Top() - DeepestUse();
}

void GuestStack::OnStore(uc_engine*, uc_mem_type, std::uint64_t address, int, std::int64_t, void* self) {
  static_cast<GuestStack*>(self)->NoteStore(static_cast<std::uint32_t>(address));
}

GuestStack::Saved GuestStack::Save() const {
  return {memory_.end() - DeepestUse(), memory_.end()};
}

void GuestStack::Restore(std::span<const std::uint8_t> saved) {
  if (saved.size() > size_) {
    throw EmulatorError("saved stack bytes exceed the stack");
  }
  const std::uint32_t savedBottom = Top() - static_cast<std::uint32_t>(saved.size());
  // Clears what was written below the saved bytes; everything from savedBottom up is overwritten
  // by the copy that follows.
  MeasureAndRefill(savedBottom);
  std::memcpy(memory_.data() + (savedBottom - base_), saved.data(), saved.size());
  // The copy is a host write that the store hook does not see, and the refill may have left the
  // bound above savedBottom.
  NoteStore(savedBottom);
}

// The coarse loops stop at the first page, then the first line, that differs or no longer fits;
// the byte loop finds the exact place. In a 0x2000-byte stack with its first changed byte at
// offset 0x1234, they stop at 0x1000, 0x1200 and 0x1234, giving 0xDCC.
std::uint32_t GuestStack::DeepestUse() const {
  std::uint32_t index = patternBelow_ - base_;
  while (index + kScanPage <= size_ && std::memcmp(&memory_[index], &pattern_[index], kScanPage) == 0) {
    index += kScanPage;
  }
  while (index + kScanChunk <= size_ && std::memcmp(&memory_[index], &pattern_[index], kScanChunk) == 0) {
    index += kScanChunk;
  }
  for (; index < size_; index++) {
    if (memory_[index] != pattern_[index]) {
      return size_ - index;
    }
  }
  return 0;
}

}  // namespace vorel::emulator
