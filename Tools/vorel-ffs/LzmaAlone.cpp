/*
 * Converts between LZMA "alone" streams and plain data through liblzma's raw coder, handling the
 * 13-byte header itself. Decoding checks the header before it allocates output and returns the
 * properties beside the data; handing those properties to EncodeLzmaAlone gives a new stream the
 * same parameters. Both directions tell liblzma the uncompressed size through the extended LZMA1
 * filter, since the raw data carry no header. Failures become FirmwareWriteError.
 */
#include "Tools/vorel-ffs/LzmaAlone.h"

#include <lzma.h>

#include <string>

#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::ffs {

namespace {

constexpr std::size_t kPropertiesOffset = 0;
constexpr std::size_t kDictionarySizeOffset = 1;
constexpr std::size_t kUncompressedSizeOffset = 5;
constexpr std::size_t kHeaderSize = 13;
// The properties byte is (pb × 5 + lp) × 9 + lc, with lc ≤ 8, lp ≤ 4, pb ≤ 4.
constexpr unsigned kLiteralContextCases = 9;
constexpr unsigned kLiteralPositionCases = 5;
// This comes to (4 * 5 + 4) * 9 + 8 = 224.
constexpr unsigned kLargestPropertiesByte = (4 * kLiteralPositionCases + 4) * kLiteralContextCases + 8;
constexpr std::uint64_t kUnknownSize = UINT64_MAX;
// The firmware's own images are of a few MiB; this bounds what a bad header can make us allocate.
constexpr std::uint64_t kLargestUncompressedSize = 256u << 20;
// Strong compression: the stream has to fit where the old one was, give or take.
constexpr std::uint32_t kEncoderPreset = 9;

// The caller makes sure that offset + width lies within the bytes. Widening to 64 bits before the
// shift matters, as shifts reach 56 for an 8-byte field. The result does not depend on the host's
// byte order.
std::uint64_t ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t index = 0; index < width; index++) {
    value |= std::uint64_t{bytes[offset + index]} << (8 * index);
  }
  return value;
}

void WriteLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t width, std::uint64_t value) {
  for (std::size_t index = 0; index < width; index++) {
    bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
  }
}

lzma_options_lzma OptionsFor(const LzmaProperties& properties, std::uint64_t uncompressedSize) {
  lzma_options_lzma options{};
  // The preset function returns true on failure. It fills in the match-finder settings, so it has
  // to run before the lines below replace its dictionary size and lc, lp and pb with those the
  // stream's header will state.
  if (lzma_lzma_preset(&options, kEncoderPreset)) {
    throw FirmwareWriteError("the LZMA library has no preset " + std::to_string(kEncoderPreset));
  }
  options.dict_size = properties.dictionarySize;
  options.lc = properties.literalContextBits;
  options.lp = properties.literalPositionBits;
  options.pb = properties.positionBits;
  options.ext_flags = 0;  // no end marker: the header says where the data end
  lzma_set_ext_size(options, uncompressedSize);
  return options;
}

}  // namespace

LzmaAloneStream DecodeLzmaAlone(std::span<const std::uint8_t> stream) {
  if (stream.size() < kHeaderSize) {
    throw FirmwareWriteError("an LZMA stream of " + std::to_string(stream.size()) + " bytes is shorter than its header");
  }
  const unsigned propertiesByte = stream[kPropertiesOffset];
  // Passing this test does not make a combination usable: liblzma also requires lc + lp to be at
  // most 4 and reports an error otherwise.
  if (propertiesByte > kLargestPropertiesByte) {
    throw FirmwareWriteError("the LZMA properties byte " + std::to_string(propertiesByte) + " is out of range");
  }
  LzmaAloneStream decoded;
  // Undoes the packing from the innermost factor outwards. For 93, 93 % 9 gives lc 3, 93 / 9 = 10
  // and 10 % 5 gives lp 0, and 10 / 5 gives pb 2.
  decoded.properties.literalContextBits = static_cast<std::uint8_t>(propertiesByte % kLiteralContextCases);
  decoded.properties.literalPositionBits =
      static_cast<std::uint8_t>(propertiesByte / kLiteralContextCases % kLiteralPositionCases);
  decoded.properties.positionBits =
      static_cast<std::uint8_t>(propertiesByte / kLiteralContextCases / kLiteralPositionCases);
  decoded.properties.dictionarySize = static_cast<std::uint32_t>(ReadLittleEndian(stream, kDictionarySizeOffset, 4));
  const std::uint64_t size = ReadLittleEndian(stream, kUncompressedSizeOffset, 8);
  // This has to come before the resize below, which allocates whatever size the header states, up
  // to 256 MiB.
  if (size == kUnknownSize || size > kLargestUncompressedSize) {
    throw FirmwareWriteError("the LZMA header's uncompressed size " + std::to_string(size) +
                             " is unknown or implausibly large");
  }

  lzma_options_lzma options{};
  options.dict_size = decoded.properties.dictionarySize;
  options.lc = decoded.properties.literalContextBits;
  options.lp = decoded.properties.literalPositionBits;
  options.pb = decoded.properties.positionBits;
  // An end marker is accepted although the size is known, so streams from encoders that write one
  // decode too.
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(options, size);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

  decoded.data.resize(size);
  // For a stated size of zero the result is empty data with the header's properties; the bytes
  // after the header are not examined.
  if (size == 0) {
    return decoded;
  }
  std::size_t inputPosition = kHeaderSize;
  std::size_t outputPosition = 0;
  const lzma_ret result = lzma_raw_buffer_decode(filters, nullptr, stream.data(), &inputPosition, stream.size(),
                                                 decoded.data.data(), &outputPosition, decoded.data.size());
  // A result of LZMA_OK alone is not enough: the output must also fill the stated size exactly.
  if (result != LZMA_OK || outputPosition != size) {
    throw FirmwareWriteError("the LZMA data do not decode to the " + std::to_string(size) +
                             " bytes their header states (liblzma result " + std::to_string(result) + ")");
  }
  return decoded;
}

std::vector<std::uint8_t> EncodeLzmaAlone(const LzmaProperties& properties, std::span<const std::uint8_t> data) {
  lzma_options_lzma options = OptionsFor(properties, data.size());
  // The filter entry holds a pointer to the options, so they must stay alive until the encoder
  // call returns.
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

  // Incompressible data grow by a little; this bound is liblzma's own for raw streams.
  std::vector<std::uint8_t> stream(kHeaderSize + lzma_stream_buffer_bound(data.size()));
  // The reverse of the unpacking in DecodeLzmaAlone: lc 3, lp 0 and pb 2 give (2 * 5 + 0) * 9 + 3
  // = 93.
  stream[kPropertiesOffset] = static_cast<std::uint8_t>(
      (properties.positionBits * kLiteralPositionCases + properties.literalPositionBits) * kLiteralContextCases +
      properties.literalContextBits);
  WriteLittleEndian(stream, kDictionarySizeOffset, 4, properties.dictionarySize);
  WriteLittleEndian(stream, kUncompressedSizeOffset, 8, data.size());
  // Starting past the header makes liblzma append the raw data there. On success the position is
  // the end of the stream, and the resize below drops the unused rest of the bound.
  std::size_t outputPosition = kHeaderSize;
  const lzma_ret result =
      lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), stream.data(), &outputPosition, stream.size());
  if (result != LZMA_OK) {
    throw FirmwareWriteError("LZMA compression failed (liblzma result " + std::to_string(result) + ")");
  }
  stream.resize(outputPosition);
  return stream;
}

}  // namespace vorel::ffs
