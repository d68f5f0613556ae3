// Bytes kept from one input to the next. A target that needs a large buffer
// every input takes it from here instead of the allocator, whose quarantine of
// freed blocks would hand it fresh pages, a page fault each, every time. Only the
// bytes in use are addressable: past them the address checks report any access,
// as past an allocation of that size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorel::fuzz {

class HeldBytes {
 public:
  // `size` bytes (at least front.size()): `front`, then `fill` to the end.
  std::uint8_t* Hold(const std::vector<std::uint8_t>& front, std::size_t size, std::uint8_t fill);

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vorel::fuzz
