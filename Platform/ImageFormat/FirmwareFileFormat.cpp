/*
 * Converts GUIDs between their 36-character text and the binary structure. ParseGuid collects
 * sixteen bytes in text order and then builds the fields from them, while FormatGuid prints the
 * fields directly. Either letter case is accepted on input and output is upper case, so a round
 * trip may change the case but not the value.
 */
#include "Platform/ImageFormat/FirmwareFileFormat.h"

#include <cstdio>

namespace vorel::emulator::pi {

namespace {

// Positions of the dashes in the registry form of a GUID.
constexpr std::size_t kGuidTextLength = 36;
constexpr std::size_t kDashes[] = {8, 13, 18, 23};

std::optional<std::uint8_t> HexDigit(char digit) {
  if (digit >= '0' && digit <= '9') {
    return static_cast<std::uint8_t>(digit - '0');
  }
  if (digit >= 'a' && digit <= 'f') {
    return static_cast<std::uint8_t>(digit - 'a' + 10);
  }
  if (digit >= 'A' && digit <= 'F') {
    return static_cast<std::uint8_t>(digit - 'A' + 10);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Guid> ParseGuid(std::string_view text) {
  if (text.size() != kGuidTextLength) {
    return std::nullopt;
  }
  // The sixteen bytes in the order the text shows them.
  std::uint8_t shown[16];
  std::size_t count = 0;
  for (std::size_t index = 0; index < text.size(); index++) {
    const bool dashHere = index == kDashes[0] || index == kDashes[1] || index == kDashes[2] || index == kDashes[3];
    if (dashHere) {
      if (text[index] != '-') {
        return std::nullopt;
      }
      continue;
    }
    // Digits are taken in pairs. Each group between dashes has an even number of them, so a pair
    // never straddles a dash, and the 32 digits fill `shown` exactly.
    const auto high = HexDigit(text[index]);
    const auto low = index + 1 < text.size() ? HexDigit(text[index + 1]) : std::nullopt;
    if (!high || !low) {
      return std::nullopt;
    }
    shown[count++] = static_cast<std::uint8_t>(*high << 4 | *low);
    index++;
  }
  Guid guid{};
  // The text shows the highest byte first: "8C8CE578" gives 8C, 8C, E5, 78 and so data1 =
  // 0x8C8CE578.
  guid.data1 = std::uint32_t{shown[0]} << 24 | std::uint32_t{shown[1]} << 16 | std::uint32_t{shown[2]} << 8 | shown[3];
  guid.data2 = static_cast<std::uint16_t>(shown[4] << 8 | shown[5]);
  guid.data3 = static_cast<std::uint16_t>(shown[6] << 8 | shown[7]);
  for (std::size_t index = 0; index < 8; index++) {
    guid.data4[index] = shown[8 + index];
  }
  return guid;
}

std::string FormatGuid(const Guid& guid) {
  char text[kGuidTextLength + 1];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.data1, guid.data2,
                guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                guid.data4[6], guid.data4[7]);
  return text;
}

}  // namespace vorel::emulator::pi
