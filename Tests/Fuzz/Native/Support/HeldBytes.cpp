/*
 * Refills one growing buffer on each call and moves the address sanitizer's boundary to the size
 * asked for.
 */
#include "Tests/Fuzz/Native/Support/HeldBytes.h"

#include <sanitizer/asan_interface.h>

#include <cstring>

namespace vorel::fuzz {

std::uint8_t* HeldBytes::Hold(const std::vector<std::uint8_t>& front, std::size_t size, std::uint8_t fill) {
  // The whole buffer is opened first, since growing it copies bytes the last call may have
  // poisoned.
  ASAN_UNPOISON_MEMORY_REGION(bytes_.data(), bytes_.size());
  if (bytes_.size() < size) {
    bytes_.resize(size);
  }
  if (!front.empty()) {
    std::memcpy(bytes_.data(), front.data(), front.size());
  }
  std::memset(bytes_.data() + front.size(), fill, size - front.size());
  ASAN_POISON_MEMORY_REGION(bytes_.data() + size, bytes_.size() - size);
  return bytes_.data();
}

}  // namespace vorel::fuzz
