// Walking what a flash image is made of: volumes one after another, the files
// of a volume up to its erased free space, and the sections of a file or of a
// decoded section stream. Every size is checked against what holds it, and
// anything that does not fit is a FirmwareWriteError naming where it lies.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/ImageFormat/FirmwareFileFormat.h"

namespace vorel::ffs {

struct VolumeAt {
  std::size_t offset = 0;  // in the bytes walked
  emulator::pi::VolumeHeader header{};
};

struct FileAt {
  std::size_t offset = 0;  // in the volume
  std::uint32_t size = 0;  // header included
  emulator::pi::FileHeader header{};
};

struct SectionAt {
  std::size_t offset = 0;  // in the bytes walked
  std::uint32_t size = 0;  // header included
  std::uint8_t type = 0;
};

// The volumes that follow one another from the start of `flash`, up to its end.
std::vector<VolumeAt> VolumesOf(std::span<const std::uint8_t> flash);
// The volume header at the start of `volume`, checked (signature, length, checksum).
emulator::pi::VolumeHeader CheckedVolumeHeader(std::span<const std::uint8_t> volume);
// Where the first file of a volume lies: past its extended header, if it has one.
std::size_t FirstFileOffset(std::span<const std::uint8_t> volume);
// The files of an erase-polarity-1 volume, in order, up to the first erased header.
std::vector<FileAt> FilesOf(std::span<const std::uint8_t> volume);
// Where the volume's free space begins: the first file boundary past its last file.
std::size_t FreeSpaceOffset(std::span<const std::uint8_t> volume);
// The sections in `bytes`, each on a 4-byte boundary, up to its end.
std::vector<SectionAt> SectionsOf(std::span<const std::uint8_t> bytes);

// The header checksum a volume header needs so that its 16-bit words sum to zero.
void SealVolumeHeader(std::span<std::uint8_t> volume);
// The header and data checksums of the file at the start of `file`, for its current contents.
void SealFile(std::span<std::uint8_t> file);

}  // namespace vorel::ffs
