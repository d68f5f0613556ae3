// LZMA streams in the "alone" form PI firmware keeps its compressed sections
// in: a 13-byte header (properties byte, 32-bit dictionary size, 64-bit
// uncompressed size, little-endian) and the raw LZMA data. The encoder writes
// the real uncompressed size and no end marker, as the decoders in firmware
// expect, with the properties of the stream it replaces.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vorel::ffs {

struct LzmaProperties {
  std::uint8_t literalContextBits = 3;  // lc
  std::uint8_t literalPositionBits = 0;  // lp
  std::uint8_t positionBits = 2;         // pb
  std::uint32_t dictionarySize = 0;

  friend bool operator==(const LzmaProperties&, const LzmaProperties&) = default;
};

struct LzmaAloneStream {
  LzmaProperties properties;
  std::vector<std::uint8_t> data;  // uncompressed
};

// A FirmwareWriteError when the header is malformed or the data do not decode
// to the size the header states.
LzmaAloneStream DecodeLzmaAlone(std::span<const std::uint8_t> stream);
std::vector<std::uint8_t> EncodeLzmaAlone(const LzmaProperties& properties, std::span<const std::uint8_t> data);

}  // namespace vorel::ffs
