// An IA32 image, PE32 or terse (TE: the PE32 image with its headers stripped and
// a 40-byte TE header in their place), checked field by field when it is parsed:
// every offset, size and address the loader would follow must lie inside the
// file or the image, otherwise parsing fails with an ImageLoadError naming the
// image and the field. Both forms give the same sections, entry and relocations
// at the same RVAs, so they map to the same bytes except for the headers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorel::emulator {

namespace pi {
struct TeHeader;
}

struct PeSection {
  std::string name;
  std::uint32_t virtualAddress = 0;  // RVA, a multiple of the section alignment
  std::uint32_t virtualSize = 0;     // bytes in memory, page-rounded by the loader
  std::uint32_t rawOffset = 0;
  std::uint32_t rawSize = 0;         // bytes taken from the file (at most virtualSize); the rest is zero
  bool readable = false;
  bool writable = false;
  bool executable = false;
};

enum class ImageForm { kPe32, kTe };

class PeImage {
 public:
  // A PE32 file (starting "MZ") or a TE image (starting "VZ").
  static PeImage Parse(std::string name, std::vector<std::uint8_t> file);
  static PeImage FromFile(const std::filesystem::path& path);

  const std::string& Name() const { return name_; }
  ImageForm Form() const { return form_; }
  // Where the file's headers lie in the mapped image: RVA 0 for PE32; for TE the
  // RVA the stripped headers ended at, less the TE header's size.
  std::uint32_t HeaderRva() const { return headerRva_; }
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
  // Guest pages are 4 KiB; sections are mapped with their own protection, so each
  // must start on a page of its own.
  static constexpr std::uint32_t kPageSize = 0x1000;
  // Far above anything the two images need, and small enough for the guest map.
  static constexpr std::uint32_t kMaximumImageSize = 0x01000000;

  PeImage() = default;
  void ParsePeHeaders();
  void ParseTeHeaders();  // TeImage.cpp
  // `rawOffsetShift` turns a section's PE32 raw-data offset into this file's offset.
  void ParseSections(std::uint32_t sectionTableOffset, std::uint16_t count, std::int64_t rawOffsetShift);
  void CheckEntryPoint() const;
  void CheckLoaderHeaderSize(const pi::TeHeader& header) const;
  void ParseRelocations(std::uint32_t directoryRva, std::uint32_t directorySize);
  std::vector<std::uint8_t> Layout() const;

  std::string name_;
  std::vector<std::uint8_t> file_;
  ImageForm form_ = ImageForm::kPe32;
  std::uint32_t preferredBase_ = 0;
  std::uint32_t sizeOfImage_ = 0;
  std::uint32_t headerRva_ = 0;
  std::uint32_t sizeOfHeaders_ = 0;  // file bytes mapped at headerRva_
  std::uint32_t entryRva_ = 0;
  std::vector<PeSection> sections_;
  std::vector<std::uint32_t> relocatedWords_;
};

}  // namespace vorel::emulator
