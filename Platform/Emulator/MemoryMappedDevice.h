// A device reached through a range of guest physical memory (the management
// controller's window). Offsets are relative to the start of the range; Unicorn
// splits accesses that are not naturally aligned, so a device sees 1-, 2- or
// 4-byte pieces, each within one aligned dword.
#pragma once

#include <cstdint>

namespace vorel::emulator {

class MemoryMappedDevice {
 public:
  virtual ~MemoryMappedDevice() = default;
  virtual std::uint64_t ReadMemory(std::uint32_t offset, unsigned size) = 0;
  virtual void WriteMemory(std::uint32_t offset, unsigned size, std::uint64_t value) = 0;
};

}  // namespace vorel::emulator
