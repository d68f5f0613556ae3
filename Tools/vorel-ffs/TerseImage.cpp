/*
 * Builds a TE image in a fresh byte vector from a PE32 file held in memory. The input is first
 * parsed with the loader's checks, then its headers are read again as raw structures to reach the
 * fields that TE keeps. The TE header and zeroed room for the section table and the gap before the
 * code are laid out first. After that, section data are appended at the end while the matching
 * table entries are written near the front.
 */
#include "Tools/vorel-ffs/TerseImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Platform/ImageFormat/FirmwareFileFormat.h"
#include "Platform/ImageFormat/ImageBytes.h"
#include "Platform/ImageFormat/PeFormat.h"
#include "Platform/ImageFormat/PeImage.h"
#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::ffs {

namespace pe = emulator::pe;
namespace pi = emulator::pi;

namespace {

constexpr std::uint32_t kDebugDirectory = 6;
// Section data start on 4-byte boundaries of the TE file.
constexpr std::uint32_t kSectionDataAlignment = 4;

std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// An image may declare fewer directories than the standard table has, and bytes past the declared
// count are not directory entries. With a count of 6, index 5 is read and index 6 yields an empty
// entry.
pe::DataDirectory DirectoryOf(const std::vector<std::uint8_t>& file, std::uint64_t directoriesOffset,
                              std::uint32_t count, std::uint32_t index) {
  if (index >= count) {
    return {};
  }
  return emulator::ReadAt<pe::DataDirectory>(file, directoriesOffset + index * sizeof(pe::DataDirectory));
}

}  // namespace

std::vector<std::uint8_t> MakeTerseImage(const std::vector<std::uint8_t>& peFile) {
  // The loader's checks first: every field read below is then known to be in the file.
  const emulator::PeImage checked = emulator::PeImage::Parse("PE32 input", peFile);
  if (checked.Form() != emulator::ImageForm::kPe32) {
    throw FirmwareWriteError("the input is already a TE image");
  }

  const auto dos = emulator::ReadAt<pe::DosHeader>(peFile, 0);
  const std::uint64_t fileHeaderOffset = std::uint64_t{dos.peHeaderOffset} + sizeof pe::kPeSignature;
  const auto fileHeader = emulator::ReadAt<pe::FileHeader>(peFile, fileHeaderOffset);
  const std::uint64_t optionalOffset = fileHeaderOffset + sizeof fileHeader;
  const auto optional = emulator::ReadAt<pe::OptionalHeader32>(peFile, optionalOffset);
  const std::uint64_t directoriesOffset = optionalOffset + sizeof optional;
  const std::uint64_t sectionTableOffset = optionalOffset + fileHeader.sizeOfOptionalHeader;

  // These values are narrowed to 16 and 8 bits below, where a cast would silently drop the high
  // bits: 300 sections would turn into 44.
  if (sectionTableOffset > std::numeric_limits<std::uint16_t>::max() ||
      fileHeader.numberOfSections > std::numeric_limits<std::uint8_t>::max() ||
      optional.subsystem > std::numeric_limits<std::uint8_t>::max()) {
    throw FirmwareWriteError("the image's headers, section count or subsystem do not fit a TE header");
  }

  pi::TeHeader header{};
  header.signature = pi::kTeSignature;
  header.machine = fileHeader.machine;
  header.numberOfSections = static_cast<std::uint8_t>(fileHeader.numberOfSections);
  header.subsystem = static_cast<std::uint8_t>(optional.subsystem);
  // Everything ahead of the section table is dropped. With the PE signature at 0x80 and a
  // 0xE0-byte optional header, that is 0x80 + 4 + 20 + 0xE0 = 0x178 bytes.
  header.strippedSize = static_cast<std::uint16_t>(sectionTableOffset);
  header.addressOfEntryPoint = optional.addressOfEntryPoint;
  header.baseOfCode = optional.baseOfCode;
  header.imageBase = optional.imageBase;
  const pe::DataDirectory relocations =
      DirectoryOf(peFile, directoriesOffset, optional.numberOfRvaAndSizes, pe::kBaseRelocationDirectory);
  const pe::DataDirectory debug = DirectoryOf(peFile, directoriesOffset, optional.numberOfRvaAndSizes, kDebugDirectory);
  header.relocationDirectoryRva = relocations.virtualAddress;
  header.relocationDirectorySize = relocations.size;
  header.debugDirectoryRva = debug.virtualAddress;
  header.debugDirectorySize = debug.size;

  // A PI loader takes the headers to end where the code begins: BaseOfCode less
  // the stripped bytes, plus the TE header. Each section's data follow from
  // there, packed in table order, trimmed to the bytes they fill in memory, and
  // the section table says where (a TE file offset plus StrippedSize less 40).
  const std::uint64_t tableEnd = sizeof header + std::uint64_t{fileHeader.numberOfSections} * sizeof(pe::SectionHeader);
  // Signed, because the base of code can be smaller than the stripped size. A base of 0x240 with
  // 0x178 bytes stripped gives 0x28 + 0x240 - 0x178 = 0xF0.
  const std::int64_t loaderHeaderSize =
      std::int64_t{sizeof header} + optional.baseOfCode - std::int64_t{header.strippedSize};
  if (loaderHeaderSize < static_cast<std::int64_t>(tableEnd)) {
    throw FirmwareWriteError("the base of code " + emulator::Hex(optional.baseOfCode) +
                             " lies inside the headers, so no TE loader could find the sections");
  }
  std::vector<std::uint8_t> terse(static_cast<std::size_t>(loaderHeaderSize), 0);
  std::memcpy(terse.data(), &header, sizeof header);
  for (std::uint16_t index = 0; index < fileHeader.numberOfSections; index++) {
    const std::uint64_t entryOffset = sectionTableOffset + std::uint64_t{index} * sizeof(pe::SectionHeader);
    auto section = emulator::ReadAt<pe::SectionHeader>(peFile, entryOffset);
    const std::uint32_t inMemory = section.virtualSize != 0 ? section.virtualSize : section.sizeOfRawData;
    // A virtual size of 0x123 with 0x200 raw bytes keeps 0x124, dropping the file padding. Raw
    // data shorter than the virtual size is kept whole, and a virtual size of 0 falls back to the
    // raw size.
    const std::uint32_t kept = std::min(section.sizeOfRawData, AlignUp(inMemory, kSectionDataAlignment));
    if (kept != 0) {
      const std::size_t at = AlignUp(static_cast<std::uint32_t>(terse.size()), kSectionDataAlignment);
      const auto data = peFile.begin() + static_cast<std::ptrdiff_t>(section.pointerToRawData);
      terse.resize(at, 0);
      terse.insert(terse.end(), data, data + kept);
      // Continuing the example, data at 0xF0 is recorded as 0xF0 + 0x178 - 0x28 = 0x240, the base
      // of code again.
      section.pointerToRawData = static_cast<std::uint32_t>(at + header.strippedSize - sizeof header);
    } else {
      // A section without file data, such as zero-initialised memory, keeps its entry and virtual
      // size but points at nothing.
      section.pointerToRawData = 0;
    }
    section.sizeOfRawData = kept;
    // The address is taken from terse.data() on each pass because the insert above may have moved
    // the buffer. The tableEnd check guarantees room for the entry.
    std::memcpy(terse.data() + sizeof header + std::size_t{index} * sizeof section, &section, sizeof section);
  }
  return terse;
}

}  // namespace vorel::ffs
