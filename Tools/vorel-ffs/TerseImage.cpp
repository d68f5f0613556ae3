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

  std::vector<std::uint8_t> terse(sizeof header + peFile.size() - sectionTableOffset);
  std::memcpy(terse.data(), &header, sizeof header);
  std::copy(peFile.begin() + static_cast<std::ptrdiff_t>(sectionTableOffset), peFile.end(), terse.begin() + sizeof header);
  return terse;
}

}  // namespace vorel::ffs
