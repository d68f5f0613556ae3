// Bounds-checked reading of the structures of an image or firmware file: the
// image loader and the firmware-file reader check every offset with Fits before
// they read at it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace vorel::emulator {

// Whether [offset, offset + size) lies within [0, limit), without overflow.
inline bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
  return offset <= limit && size <= limit - offset;
}

inline std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// A T read at `offset`, which the caller has checked with Fits.
template <typename T>
T ReadAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace vorel::emulator
