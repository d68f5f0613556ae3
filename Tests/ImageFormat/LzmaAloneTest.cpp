// LZMA "alone" streams: what the encoder writes is what a firmware decoder
// needs (the properties it was given, the real size, no end marker), and the
// decoder refuses a stream whose header or data are not right.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/vorel-ffs/LzmaAlone.h"
#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::test {
namespace {

using ffs::LzmaProperties;

// The values repeat every 13 bytes, which gives the encoder long matches to find and makes the
// size limit below meaningful.
std::vector<std::uint8_t> Repetitive(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t index = 0; index < size; index++) {
    data[index] = static_cast<std::uint8_t>((index * 7) % 13);
  }
  return data;
}

// Reads the eight-byte little-endian size after the properties byte and the four-byte dictionary
// size. Each byte is widened before its shift, which goes up to 56 bits; at() throws on a stream
// that is too short.
std::uint64_t HeaderSize(const std::vector<std::uint8_t>& stream) {
  std::uint64_t size = 0;
  for (int index = 0; index < 8; index++) {
    size |= std::uint64_t{stream.at(5 + index)} << (8 * index);
  }
  return size;
}

TEST(LzmaAloneTest, EncodedStreamsCarryTheirPropertiesAndRealSizeAndDecodeToTheirData) {
  struct Case {
    const char* name;
    LzmaProperties properties;
    std::vector<std::uint8_t> data;
    // The three small numbers packed as (third * 5 + second) * 9 + first: {3, 0, 2} gives 93 =
    // 0x5D and {0, 2, 0} gives 18.
    std::uint8_t propertiesByte;
  };
  const std::vector<Case> cases = {
      {"firmware's usual properties", {3, 0, 2, 1u << 24}, Repetitive(100000), 0x5D},
      {"one byte, small dictionary", {3, 0, 2, 1u << 16}, {0x42}, 0x5D},
      {"no data", {3, 0, 2, 1u << 20}, {}, 0x5D},
      {"other literal and position bits", {0, 2, 0, 1u << 20}, Repetitive(5000), 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> stream = ffs::EncodeLzmaAlone(c.properties, c.data);
    // The header is 1 + 4 + 8 = 13 bytes; the fixed indexes below need it to be there.
    ASSERT_GE(stream.size(), 13u);
    EXPECT_EQ(stream[0], c.propertiesByte);
    // The top byte is made unsigned first, as shifting it by 24 as an int could reach the sign
    // bit.
    EXPECT_EQ(stream[1] | stream[2] << 8 | stream[3] << 16 | std::uint32_t{stream[4]} << 24, c.properties.dictionarySize);
    EXPECT_EQ(HeaderSize(stream), c.data.size()) << "the real size, not 'unknown'";
    const ffs::LzmaAloneStream decoded = ffs::DecodeLzmaAlone(stream);
    EXPECT_EQ(decoded.properties, c.properties);
    EXPECT_EQ(decoded.data, c.data);
  }
  EXPECT_LT(ffs::EncodeLzmaAlone({3, 0, 2, 1u << 24}, Repetitive(100000)).size(), 2000u) << "compressed, not stored";
}

TEST(LzmaAloneTest, ABrokenStreamIsRefusedWithAMessage) {
  const std::vector<std::uint8_t> good = ffs::EncodeLzmaAlone({3, 0, 2, 1u << 20}, Repetitive(4000));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    const char* message;
  };
  std::vector<std::uint8_t> unknownSize = good;
  // Eight bytes of 0xFF in the size field are the format's way of saying "size unknown", which
  // this decoder does not accept.
  std::fill(unknownSize.begin() + 5, unknownSize.begin() + 13, 0xFF);
  std::vector<std::uint8_t> badProperties = good;
  // The largest valid byte is (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first one out of range.
  badProperties[0] = 225;
  std::vector<std::uint8_t> longer = good;
  // 4000 is 0x0FA0, so the low byte goes from 0xA0 to 0xA1 without a carry and the header claims
  // 4001 bytes.
  longer[5] = static_cast<std::uint8_t>(longer[5] + 1);
  const std::vector<Case> cases = {
      {"shorter than its header", {0x5D, 0, 0, 0x10}, "shorter than its header"},
      {"properties byte out of range", badProperties, "properties byte 225"},
      {"size unknown", unknownSize, "unknown or implausibly large"},
      {"data cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 20), "do not decode"},
      {"header claims one byte more", longer, "do not decode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ffs::DecodeLzmaAlone(c.stream);
      ADD_FAILURE() << "decoded without an error";
    } catch (const ffs::FirmwareWriteError& error) {
      // Only part of the message is compared, so its other wording may change freely.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace vorel::test
