// Builds small PE32 images in memory for the system tests: hand-made IA32 code
// and data in sections, with base relocations and a matching link map, so the
// loader and the emulator can be driven without the real images.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorel::test {

inline constexpr std::uint32_t kTestImagePreferredBase = 0x00400000;
inline constexpr std::uint32_t kTestImageFileAlignment = 0x200;
inline constexpr std::uint32_t kTestImageHeadersSize = 0x400;

struct TestSection {
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool writable = false;
  bool executable = false;
  // Zero bytes after `bytes` that take no file bytes: the section's virtual size
  // exceeds its raw size by this much (the section must still fit its page).
  std::uint32_t zeroFill = 0;
};

struct TestImage {
  std::vector<TestSection> sections;  // section i lies at RVA 0x1000 * (i + 1)
  std::uint32_t entryRva = 0x1000;
  std::vector<std::uint32_t> relocatedRvas;  // each gets one HIGHLOW relocation
  std::vector<std::pair<std::string, std::uint32_t>> symbols;  // C names and RVAs
  // What fills each section's raw data from its last byte to the file alignment.
  std::uint8_t filePadding = 0;

  static std::uint32_t SectionRva(std::size_t index) { return 0x1000 * static_cast<std::uint32_t>(index + 1); }

  // The image file; the relocations go into a .reloc section after the others.
  std::vector<std::uint8_t> Build() const;
  // A link map as lld-link writes it, with the C decoration "_Name".
  std::string LinkMap() const;
};

// File offsets of the headers the corruption tests change.
struct TestImageOffsets {
  static constexpr std::uint32_t kPeHeader = 0x80;
  static constexpr std::uint32_t kOptionalHeader = kPeHeader + 4 + 20;
  static constexpr std::uint32_t kSectionTable = kOptionalHeader + 96 + 16 * 8;
  static constexpr std::uint32_t kSectionHeaderSize = 40;
};

void Poke32(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t value);
void Poke16(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint16_t value);
std::uint32_t Peek32(const std::vector<std::uint8_t>& bytes, std::uint32_t offset);

}  // namespace vorel::test
