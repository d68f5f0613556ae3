/*
 * Saves and restores the registered memory ranges. AddWritable calls must come before TrackStores,
 * which hooks just the ranges known then and sizes the page marks to fit them; OnStore sets marks
 * and Restore uses and clears them.
 */
#include "Platform/Emulator/WritableMemory.h"

#include <algorithm>
#include <span>

#include "Platform/Emulator/GuestLayout.h"

namespace vorel::emulator {

void WritableMemory::TrackStores() {
  std::uint32_t end = 0;
  for (const auto& [address, size] : writable_) {
    end = std::max(end, address + size);
    // Unicorn's hook range includes its end, hence the - 1.
    engine_.AddHook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&OnStore), this, address, address + size - 1);
  }
  // One mark per page from address 0. With 4 KiB pages and an end of 0x4800, that makes 5 marks,
  // so page 4, only partly used, has one too.
  writtenPages_.assign(end / kGuestPageSize + 1, false);
}

WritableMemory::Saved WritableMemory::Save() const {
  Saved saved;
  for (const auto& [address, size] : writable_) {
    saved.push_back({address, engine_.Read(address, size)});
  }
  return saved;
}

void WritableMemory::Restore(const Saved& saved) {
  for (const SavedMemory& memory : saved) {
    // No marks means stores are not tracked, so everything is written back.
    if (writtenPages_.empty()) {
      engine_.Write(memory.address, memory.bytes);
      continue;
    }
    for (std::uint32_t offset = 0; offset < memory.bytes.size(); offset += kGuestPageSize) {
      const std::uint32_t page = (memory.address + offset) / kGuestPageSize;
      if (writtenPages_[page]) {
        const std::size_t length = std::min<std::size_t>(kGuestPageSize, memory.bytes.size() - offset);
        engine_.Write(memory.address + offset, std::span(memory.bytes).subspan(offset, length));
        // The page matches the saved bytes again, so later restores pass over it until another
        // store.
        writtenPages_[page] = false;
      }
    }
  }
}

void WritableMemory::OnStore(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t, void* self) {
  auto& pages = static_cast<WritableMemory*>(self)->writtenPages_;
  pages[address / kGuestPageSize] = true;
  // A store can straddle two pages: 4 bytes at 0x3FFE mark pages 3 and 4.
  pages[(address + size - 1) / kGuestPageSize] = true;
}

}  // namespace vorel::emulator
