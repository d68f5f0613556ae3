// The guest's writable memory outside the stack (image data sections, the
// exchange area): the part of a snapshot that guest stores change. Once stores
// are tracked, every guest store marks its page, so a restore writes back only
// the pages stored to since. The host's own writes are not marked: what it
// writes there after a save it writes again after each restore.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Platform/Emulator/UnicornEngine.h"

namespace vorel::emulator {

struct SavedMemory {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> bytes;
};

class WritableMemory {
 public:
  explicit WritableMemory(UnicornEngine& engine) : engine_(engine) {}
  WritableMemory(const WritableMemory&) = delete;
  WritableMemory& operator=(const WritableMemory&) = delete;

  // [address, address + size) is writable guest memory, already mapped.
  void AddWritable(std::uint32_t address, std::uint32_t size) { writable_.emplace_back(address, size); }
  // Hooks every guest store to the writable memory known so far.
  void TrackStores();

  using Saved = std::vector<SavedMemory>;
  Saved Save() const;
  void Restore(const Saved& saved);

 private:
  static void OnStore(uc_engine* uc, uc_mem_type type, std::uint64_t address, int size, std::int64_t value,
                      void* self);

  UnicornEngine& engine_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> writable_;  // (address, size)
  std::vector<bool> writtenPages_;  // by guest page number, while stores are tracked
};

}  // namespace vorel::emulator
