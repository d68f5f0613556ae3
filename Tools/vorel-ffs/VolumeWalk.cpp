/*
 * Walks volumes, files and sections by copying a header out, checking its size against the bytes
 * that hold it, and stepping on by that size. The functions build on one another: FreeSpaceOffset
 * relies on FilesOf, which relies on FirstFileOffset and CheckedVolumeHeader. Results carry
 * offsets and header copies, not pointers, so they stay usable if the bytes are moved. The two
 * sealing functions work in place and belong after other edits to the bytes they sum.
 */
#include "Tools/vorel-ffs/VolumeWalk.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/ImageFormat/ImageBytes.h"
#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::ffs {

namespace pi = emulator::pi;

namespace {

std::size_t AlignUp(std::size_t value, std::size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

std::string Hex(std::size_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%zX", value);
  return text;
}

// Compares by subtraction after the offset test, so a huge offset cannot wrap round and pass. The
// copy lets a header start at an address that is not aligned for T.
template <typename T>
T HeaderAt(std::span<const std::uint8_t> bytes, std::size_t offset, const char* what) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
    throw FirmwareWriteError(std::string(what) + " at " + Hex(offset) + " runs past the end");
  }
  T header;
  std::memcpy(&header, bytes.data() + offset, sizeof header);
  return header;
}

// True for an empty span, which lets FreeSpaceOffset accept a volume that is exactly full.
bool Erased(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == pi::kErasedByte; });
}

}  // namespace

pi::VolumeHeader CheckedVolumeHeader(std::span<const std::uint8_t> volume) {
  const auto header = HeaderAt<pi::VolumeHeader>(volume, 0, "a volume header");
  if (header.signature != pi::kVolumeSignature) {
    throw FirmwareWriteError("no volume signature \"_FVH\" where a volume should begin");
  }
  // The order of bounds makes the checksum read below stay inside the span: header length within
  // volume length, volume length within the bytes given. The header length must be even because it
  // is summed as 16-bit words.
  if (header.volumeLength > volume.size() || header.headerLength < sizeof header ||
      header.headerLength > header.volumeLength || header.headerLength % 2 != 0) {
    throw FirmwareWriteError("a volume's length " + Hex(header.volumeLength) + " or header length " +
                             Hex(header.headerLength) + " does not fit the " + Hex(volume.size()) + " bytes holding it");
  }
  if (pi::Sum16(volume.first(header.headerLength)) != 0) {
    throw FirmwareWriteError("a volume header's checksum is wrong");
  }
  return header;
}

// Volumes must touch: bytes between two of them, or after the last, are read as a volume header
// and make the walk throw.
std::vector<VolumeAt> VolumesOf(std::span<const std::uint8_t> flash) {
  std::vector<VolumeAt> volumes;
  for (std::size_t offset = 0; offset < flash.size();) {
    const pi::VolumeHeader header = CheckedVolumeHeader(flash.subspan(offset));
    if (header.volumeLength == 0) {
      throw FirmwareWriteError("the volume at " + Hex(offset) + " has a length of 0");
    }
    volumes.push_back({offset, header});
    offset += header.volumeLength;
  }
  return volumes;
}

std::size_t FirstFileOffset(std::span<const std::uint8_t> volume) {
  const pi::VolumeHeader header = CheckedVolumeHeader(volume);
  if (header.extendedHeaderOffset == 0) {
    return AlignUp(header.headerLength, pi::kFileAlignment);
  }
  const auto extended = HeaderAt<pi::VolumeExtendedHeader>(volume, header.extendedHeaderOffset, "an extended volume header");
  // An extended header at 0x60 with a size of 0x14 ends at 0x74, so the first file lies at 0x78.
  return AlignUp(std::size_t{header.extendedHeaderOffset} + extended.size, pi::kFileAlignment);
}

std::vector<FileAt> FilesOf(std::span<const std::uint8_t> volume) {
  const pi::VolumeHeader header = CheckedVolumeHeader(volume);
  // Free space is recognised by erased bytes further down, which works only when erased bits read
  // as 1.
  if ((header.attributes & pi::kVolumeErasePolarity) == 0) {
    throw FirmwareWriteError("a volume erased to 0x00 is not one this tool writes into");
  }
  const std::span<const std::uint8_t> within = volume.first(header.volumeLength);
  std::vector<FileAt> files;
  for (std::size_t offset = FirstFileOffset(within); offset + sizeof(pi::FileHeader) <= within.size();) {
    if (Erased(within.subspan(offset, sizeof(pi::FileHeader)))) {
      break;
    }
    const auto file = HeaderAt<pi::FileHeader>(within, offset, "a file header");
    const std::uint32_t size = pi::ReadSize24(file.size);
    // A size below the header's, 0 for instance, could leave the walk standing on the same file
    // for ever.
    if (size < sizeof file || size > within.size() - offset) {
      throw FirmwareWriteError("the file at " + Hex(offset) + " has a size of " + Hex(size) +
                               " that does not fit its volume");
    }
    files.push_back({offset, size, file});
    // A file at 0x48 of 0x1D bytes ends at 0x65, and the next header is looked for at 0x68.
    offset = AlignUp(offset + size, pi::kFileAlignment);
  }
  return files;
}

std::size_t FreeSpaceOffset(std::span<const std::uint8_t> volume) {
  const std::vector<FileAt> files = FilesOf(volume);
  const std::size_t free = files.empty() ? FirstFileOffset(volume)
                                         : AlignUp(files.back().offset + files.back().size, pi::kFileAlignment);
  const std::size_t length = CheckedVolumeHeader(volume).volumeLength;
  // FilesOf stops at the first erased header and would not notice data beyond it, so the rest of
  // the volume is checked here before a caller writes into it.
  if (free > length || !Erased(volume.subspan(free, length - free))) {
    throw FirmwareWriteError("the volume's space past its last file, from " + Hex(free) + ", is not erased");
  }
  return free;
}

std::vector<SectionAt> SectionsOf(std::span<const std::uint8_t> bytes) {
  std::vector<SectionAt> sections;
  // Alignment counts from the start of the bytes passed in. Padding missing after the last section
  // does no harm, as the rounded offset then just ends the loop.
  for (std::size_t offset = 0; offset < bytes.size(); offset = AlignUp(offset, pi::kSectionAlignment)) {
    const auto header = HeaderAt<pi::SectionHeader>(bytes, offset, "a section header");
    const std::uint32_t size = pi::ReadSize24(header.size);
    if (size == pi::kMaximumSize24) {
      throw FirmwareWriteError("the section at " + Hex(offset) + " has an extended size, which this tool does not read");
    }
    if (size < sizeof header || size > bytes.size() - offset) {
      throw FirmwareWriteError("the section at " + Hex(offset) + " has a size of " + Hex(size) +
                               " that does not fit what holds it");
    }
    sections.push_back({offset, size, header.type});
    offset += size;
  }
  return sections;
}

// Does not go through CheckedVolumeHeader, which would refuse a stale checksum. The caller must
// therefore pass a volume whose header length is even and fits the span.
void SealVolumeHeader(std::span<std::uint8_t> volume) {
  auto header = HeaderAt<pi::VolumeHeader>(volume, 0, "a volume header");
  header.checksum = 0;
  std::memcpy(volume.data(), &header, sizeof header);
  // The sum runs over the span, so the zeroed checksum had to be stored there first. A sum of
  // 0x1234 gives 0xEDCC, and the two add up to 0 in 16 bits.
  header.checksum = static_cast<std::uint16_t>(-pi::Sum16(volume.first(header.headerLength)));
  std::memcpy(volume.data(), &header, sizeof header);
}

void SealFile(std::span<std::uint8_t> file) {
  auto header = HeaderAt<pi::FileHeader>(file, 0, "a file header");
  const std::uint32_t size = pi::ReadSize24(header.size);
  if (size < sizeof header || size > file.size()) {
    throw FirmwareWriteError("a file's size " + Hex(size) + " does not fit the " + Hex(file.size()) + " bytes holding it");
  }
  header.headerChecksum = 0;
  header.headerChecksum = static_cast<std::uint8_t>(-pi::FileHeaderSum(header));
  // Without the checksum attribute the field takes a fixed value and the contents are not summed.
  // With it, a byte sum of 0x30 is stored as 0xD0.
  header.dataChecksum = (header.attributes & pi::kFileAttributeChecksum) != 0
                            ? static_cast<std::uint8_t>(-pi::Sum8(file.subspan(sizeof header, size - sizeof header)))
                            : pi::kFixedDataChecksum;
  std::memcpy(file.data(), &header, sizeof header);
}

}  // namespace vorel::ffs
