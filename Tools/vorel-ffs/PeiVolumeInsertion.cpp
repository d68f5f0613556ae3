/*
 * Adds files to a volume nested inside a compressed section, working from the outside in and back
 * out. The flash is walked down to the first matching section, its stream is decoded, and the new
 * files are copied into the inner volume through a span over the decoded bytes. The whole stream
 * is then encoded again and laid over the old one in a copy of the flash, so the caller's image
 * stays as it was. New sizes go into the section and file headers before the file is sealed,
 * because sealing reads the size and sums what is there.
 */
#include "Tools/vorel-ffs/PeiVolumeInsertion.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/FirmwareFile.h"
#include "Tools/vorel-ffs/LzmaAlone.h"
#include "Tools/vorel-ffs/VolumeWalk.h"
#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::ffs {

namespace pi = emulator::pi;

namespace {

// Rounds up to a multiple of alignment: with 8, a value of 13 becomes 16 and 16 stays 16.
std::size_t AlignUp(std::size_t value, std::size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The volume-image file whose first section is an LZMA-compressed GUID-defined one.
struct CompressedVolumeFile {
  std::size_t fileOffset = 0;     // in the flash image
  std::size_t sectionOffset = 0;  // in the flash image
  std::size_t nextFileOffset = 0; // where the next file or the volume's end lies
  pi::GuidDefinedSectionHeader section{};
};

// Takes the first match in flash order and looks only at the leading section of a volume-image
// file. A malformed volume ahead of the match ends the search with the walk's own exception
// instead of being skipped.
std::optional<CompressedVolumeFile> FindCompressedVolumeFile(const Bytes& flash) {
  for (const VolumeAt& volume : VolumesOf(flash)) {
    const auto bytes = std::span(flash).subspan(volume.offset, volume.header.volumeLength);
    const std::vector<FileAt> files = FilesOf(bytes);
    for (std::size_t index = 0; index < files.size(); index++) {
      const FileAt& file = files[index];
      // The size test comes before the copy below, so that the section header read is known to lie
      // inside this file.
      if (file.header.type != pi::kFileTypeVolumeImage || file.size < sizeof(pi::FileHeader) + sizeof(pi::GuidDefinedSectionHeader)) {
        continue;
      }
      CompressedVolumeFile found;
      found.fileOffset = volume.offset + file.offset;
      found.sectionOffset = found.fileOffset + sizeof(pi::FileHeader);
      std::memcpy(&found.section, flash.data() + found.sectionOffset, sizeof found.section);
      if (found.section.common.type != pi::kSectionGuidDefined || found.section.definition != pi::kLzmaSectionGuid) {
        continue;
      }
      const std::uint32_t sectionSize = pi::ReadSize24(found.section.common.size);
      // Later code subtracts dataOffset from the section size in unsigned arithmetic, so the
      // offset may not exceed the size. It must also lie past the header, or the new stream would
      // overwrite it.
      if (found.section.dataOffset < sizeof found.section || sectionSize < found.section.dataOffset ||
          sectionSize > file.size - sizeof(pi::FileHeader)) {
        throw FirmwareWriteError("the compressed section's data offset or size does not fit its file");
      }
      found.nextFileOffset = volume.offset + (index + 1 < files.size() ? files[index + 1].offset : volume.header.volumeLength);
      return found;
    }
  }
  return std::nullopt;
}

// The volume section in the decoded stream whose volume holds the PEI Foundation.
std::optional<SectionAt> FindPeiVolumeSection(const Bytes& stream) {
  for (const SectionAt& section : SectionsOf(stream)) {
    if (section.type != pi::kSectionVolumeImage) {
      continue;
    }
    const auto volume = std::span(stream).subspan(section.offset + sizeof(pi::SectionHeader),
                                                  section.size - sizeof(pi::SectionHeader));
    const std::vector<FileAt> files = FilesOf(volume);
    if (std::any_of(files.begin(), files.end(), [](const FileAt& file) { return file.header.type == pi::kFileTypePeiCore; })) {
      return section;
    }
  }
  return std::nullopt;
}

// The file as a Foundation would take it: header, checksums, sections and image all checked.
void CheckLoadable(const InsertedFile& file) {
  try {
    const emulator::FirmwareFile parsed = emulator::FirmwareFile::Parse(file.name, file.bytes);
    parsed.Image(file.name);
  } catch (const emulator::ImageLoadError& error) {
    throw FirmwareWriteError(file.name + " is refused: " + error.Field() + ": " + error.Detail());
  }
  // The insertion loop aligns to kFileAlignment and no further, so a file whose data needs more
  // could land on a wrong boundary.
  if (DataAlignmentOf(file.bytes) > pi::kFileAlignment) {
    throw FirmwareWriteError(file.name + " asks for a data alignment above 8 bytes, which this tool does not pad for");
  }
}

}  // namespace

PeiVolumeInsertion InsertIntoPeiVolume(const Bytes& flash, const std::vector<InsertedFile>& files) {
  const std::optional<CompressedVolumeFile> compressed = FindCompressedVolumeFile(flash);
  if (!compressed) {
    throw FirmwareWriteError("the image has no volume-image file with an LZMA-compressed section");
  }
  const std::uint32_t oldSectionSize = pi::ReadSize24(compressed->section.common.size);
  const auto oldStream = std::span(flash).subspan(compressed->sectionOffset + compressed->section.dataOffset,
                                                  oldSectionSize - compressed->section.dataOffset);
  LzmaAloneStream decoded = DecodeLzmaAlone(oldStream);

  const std::optional<SectionAt> peiSection = FindPeiVolumeSection(decoded.data);
  if (!peiSection) {
    throw FirmwareWriteError("the compressed volumes hold no volume with a PEI Foundation");
  }
  // This span points into decoded.data: files copied through it become part of what is encoded
  // below, and the buffer must not be resized while the span is in use.
  const auto volume = std::span(decoded.data).subspan(peiSection->offset + sizeof(pi::SectionHeader),
                                                      peiSection->size - sizeof(pi::SectionHeader));
  const std::vector<FileAt> existing = FilesOf(volume);

  PeiVolumeInsertion result;
  std::size_t cursor = FreeSpaceOffset(volume);
  result.peiVolumeFreeBefore = volume.size() - cursor;
  std::vector<pi::Guid> names;
  for (const FileAt& at : existing) {
    names.push_back(at.header.name);
  }
  for (const InsertedFile& file : files) {
    CheckLoadable(file);
    const pi::Guid name = emulator::FirmwareFile::Parse(file.name, file.bytes).FileName();
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      throw FirmwareWriteError(file.name + " is named " + pi::FormatGuid(name) + ", a file the PEI volume already holds");
    }
    // Accepted names join the list too, so two files in one call that share a GUID are refused
    // just like a clash with the volume.
    names.push_back(name);
    const std::size_t at = AlignUp(cursor, pi::kFileAlignment);
    // Testing the offset against the size first keeps the subtraction from wrapping. In a
    // 0x1000-byte volume a cursor of 0xF01 rounds up to 0xF08, which leaves 0xF8 bytes for the
    // file.
    if (at > volume.size() || file.bytes.size() > volume.size() - at) {
      throw FirmwareWriteError(file.name + " (" + std::to_string(file.bytes.size()) + " bytes) does not fit the " +
                               std::to_string(volume.size() - std::min(at, volume.size())) +
                               " bytes left in the PEI volume");
    }
    std::copy(file.bytes.begin(), file.bytes.end(), volume.begin() + static_cast<std::ptrdiff_t>(at));
    result.fileOffsets.push_back(at);
    cursor = at + file.bytes.size();
  }
  result.peiVolumeFreeAfter = volume.size() - AlignUp(cursor, pi::kFileAlignment);
  SealVolumeHeader(volume);

  const Bytes newStream = EncodeLzmaAlone(decoded.properties, decoded.data);
  const std::size_t newSectionSize = compressed->section.dataOffset + newStream.size();
  const std::size_t newFileSize = sizeof(pi::FileHeader) + newSectionSize;
  // The limit itself is refused as well, since SectionsOf takes that value in a section header as
  // the mark of an extended size. The section is smaller than its file, so one test covers both
  // fields.
  if (newFileSize >= pi::kMaximumSize24) {
    throw FirmwareWriteError("the recompressed volumes need a file of " + std::to_string(newFileSize) +
                             " bytes, past a 24-bit size");
  }
  const std::size_t oldFileEnd = compressed->sectionOffset + oldSectionSize;
  const std::size_t newFileEnd = compressed->fileOffset + newFileSize;
  // Growth is allowed into the padding or free space behind the old file, but never over the
  // header of the next one.
  if (AlignUp(newFileEnd, pi::kFileAlignment) > compressed->nextFileOffset) {
    throw FirmwareWriteError("the recompressed volumes (" + std::to_string(newStream.size()) +
                             " bytes) no longer fit before the next file of the flash volume");
  }

  result.flash = flash;
  auto* fileStart = result.flash.data() + compressed->fileOffset;
  pi::FileHeader fileHeader;
  std::memcpy(&fileHeader, fileStart, sizeof fileHeader);
  pi::WriteSize24(fileHeader.size, static_cast<std::uint32_t>(newFileSize));
  std::memcpy(fileStart, &fileHeader, sizeof fileHeader);
  pi::GuidDefinedSectionHeader section = compressed->section;
  pi::WriteSize24(section.common.size, static_cast<std::uint32_t>(newSectionSize));
  std::memcpy(result.flash.data() + compressed->sectionOffset, &section, sizeof section);
  // The data offset is kept, so header bytes between the fixed structure and the stream carry over
  // unchanged from the copied flash.
  std::copy(newStream.begin(), newStream.end(),
            result.flash.begin() + static_cast<std::ptrdiff_t>(compressed->sectionOffset + section.dataOffset));
  // What the old file held past the new one's end is free space again.
  if (oldFileEnd > newFileEnd) {
    std::fill(result.flash.begin() + static_cast<std::ptrdiff_t>(newFileEnd),
              result.flash.begin() + static_cast<std::ptrdiff_t>(oldFileEnd), pi::kErasedByte);
  }
  // Has to come last: the checksums depend on the new size and, where the file asks for a data
  // checksum, on the new stream.
  SealFile(std::span(result.flash).subspan(compressed->fileOffset, newFileSize));
  result.compressedBefore = oldStream.size();
  result.compressedAfter = newStream.size();
  return result;
}

}  // namespace vorel::ffs
