// Byte strings that tests write out by hand to compare with what the module built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorel::test {

using Bytes = std::vector<std::uint8_t>;

// Appends the low `width` bytes of value, least significant first.
inline void AppendLittleEndian(Bytes& to, std::uint64_t value, std::size_t width) {
  for (std::size_t byte = 0; byte < width; byte++) {
    to.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
  }
}

}  // namespace vorel::test
