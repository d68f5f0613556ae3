// A PE32 image for IA32, checked field by field when it is parsed: every offset,
// size and address the loader would follow must lie inside the file or the image,
// otherwise parsing fails with an ImageLoadError naming the image and the field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorel::emulator {

struct PeSection {
  std::string name;
  std::uint32_t virtualAddress = 0;  // RVA, a multiple of the section alignment
  std::uint32_t virtualSize = 0;     // bytes in memory, page-rounded by the loader
  std::uint32_t rawOffset = 0;
  std::uint32_t rawSize = 0;         // bytes taken from the file; the rest is zero
  bool readable = false;
  bool writable = false;
  bool executable = false;
};

class PeImage {
 public:
  static PeImage Parse(std::string name, std::vector<std::uint8_t> file);
  static PeImage FromFile(const std::filesystem::path& path);

  const std::string& Name() const { return name_; }
  std::uint32_t PreferredBase() const { return preferredBase_; }
  std::uint32_t SizeOfImage() const { return sizeOfImage_; }
  std::uint32_t EntryRva() const { return entryRva_; }
  const std::vector<PeSection>& Sections() const { return sections_; }
  // RVAs of the 32-bit words that base relocations adjust.
  const std::vector<std::uint32_t>& RelocatedWords() const { return relocatedWords_; }

  // The image as it lies in memory at `base`: headers and sections in place,
  // uninitialised bytes zero, every HIGHLOW relocation adjusted by base - preferred.
  std::vector<std::uint8_t> MapAt(std::uint32_t base) const;

 private:
  PeImage() = default;
  void ParseHeaders();
  void ParseSections(std::uint32_t sectionTableOffset, std::uint16_t count);
  void ParseRelocations(std::uint32_t directoryRva, std::uint32_t directorySize);
  std::vector<std::uint8_t> Layout() const;

  std::string name_;
  std::vector<std::uint8_t> file_;
  std::uint32_t preferredBase_ = 0;
  std::uint32_t sizeOfImage_ = 0;
  std::uint32_t sizeOfHeaders_ = 0;
  std::uint32_t entryRva_ = 0;
  std::vector<PeSection> sections_;
  std::vector<std::uint32_t> relocatedWords_;
};

}  // namespace vorel::emulator
