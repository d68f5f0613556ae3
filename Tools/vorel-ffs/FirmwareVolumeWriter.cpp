/*
 * Lays finished firmware files out in one volume and writes the volume header last. Space for the
 * header is reserved first, then each file is appended at an offset that suits the alignment read
 * from its own attributes, with a pad file where that leaves a gap. Only when the volume has been
 * rounded up to whole blocks are its length, block count, largest alignment and checksum known.
 */
#include "Tools/vorel-ffs/FirmwareVolumeWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::ffs {

namespace pi = emulator::pi;

namespace {

constexpr std::uint32_t kVolumeAttributes = pi::kVolumeReadEnabledCapability | pi::kVolumeReadStatus |
                                            pi::kVolumeWriteEnabledCapability | pi::kVolumeWriteStatus |
                                            pi::kVolumeStickyWrite | pi::kVolumeMemoryMapped |
                                            pi::kVolumeErasePolarity;
// One block-map entry and the zero entry that ends the map.
constexpr std::uint32_t kHeaderLength = sizeof(pi::VolumeHeader) + 2 * sizeof(pi::BlockMapEntry);
constexpr std::uint32_t kFileHeaderSize = sizeof(pi::FileHeader);

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The first 8-byte boundary at or after `offset` where a file's data lands on `alignment`.
std::uint64_t AlignedFileOffset(std::uint64_t offset, std::uint32_t alignment) {
  std::uint64_t at = AlignUp(offset, pi::kFileAlignment);
  // It is the data after the 24-byte header that must be aligned, not the file's start. For
  // alignment 128 and offset 72, 72 + 24 = 96 fails and the loop stops at 104, as 104 + 24 = 128.
  // The loop ends because each alignment is 1 or a multiple of the 8-byte step.
  while ((at + kFileHeaderSize) % alignment != 0) {
    at += pi::kFileAlignment;
  }
  return at;
}

// A pad file of `size` bytes: no data checksum, its data erased.
Bytes PadFile(std::uint64_t size) {
  // The size includes the header and must be at least that large, or the copy below would run past
  // the buffer.
  pi::FileHeader header{};
  header.type = pi::kFileTypePad;
  pi::WriteSize24(header.size, static_cast<std::uint32_t>(size));
  header.headerChecksum = static_cast<std::uint8_t>(-pi::FileHeaderSum(header));
  header.dataChecksum = pi::kFixedDataChecksum;
  header.state = pi::kFileStateValidErased1;
  Bytes bytes(size, pi::kErasedByte);
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

}  // namespace

Bytes WriteFirmwareVolume(const std::vector<Bytes>& files, std::uint32_t blockSize) {
  // Zero is tested first because a remainder by zero is undefined.
  if (blockSize == 0 || blockSize % pi::kFileAlignment != 0) {
    throw FirmwareWriteError("a block size of " + std::to_string(blockSize) + " bytes is not a multiple of 8");
  }
  Bytes volume(kHeaderLength, 0);
  std::uint32_t largestAlignment = pi::kFileAlignment;
  for (const Bytes& file : files) {
    const std::uint32_t alignment = DataAlignmentOf(file);
    largestAlignment = std::max(largestAlignment, alignment);
    const std::uint64_t next = AlignUp(volume.size(), pi::kFileAlignment);
    std::uint64_t at = AlignedFileOffset(next, alignment);
    if (at != next) {
      // A pad file fills the gap; a gap too small for its header moves the file on.
      if (at - next < kFileHeaderSize) {
        // With alignment 16 and next at 80, the first fit is 88, a gap of only 8 bytes. Searching
        // again from 104 accepts 104, and the pad file is then exactly one 24-byte header.
        at = AlignedFileOffset(next + kFileHeaderSize, alignment);
      }
      volume.resize(next, pi::kErasedByte);
      const Bytes pad = PadFile(at - next);
      volume.insert(volume.end(), pad.begin(), pad.end());
    }
    // After a pad file the volume already has this length; otherwise this fills the few bytes up
    // to the 8-byte boundary.
    volume.resize(at, pi::kErasedByte);
    volume.insert(volume.end(), file.begin(), file.end());
  }
  volume.resize(AlignUp(volume.size(), blockSize), pi::kErasedByte);

  pi::VolumeHeader header{};
  header.fileSystemGuid = pi::kFirmwareFileSystem2Guid;
  header.volumeLength = volume.size();
  header.signature = pi::kVolumeSignature;
  // The alignment field holds a power of two's exponent, so 8 is stored as 3 and 16 as 4.
  header.attributes = kVolumeAttributes |
                      (static_cast<std::uint32_t>(std::countr_zero(largestAlignment)) << pi::kVolumeAlignmentShift);
  header.headerLength = kHeaderLength;
  header.revision = pi::kVolumeRevision;
  const pi::BlockMapEntry blocks[2] = {{static_cast<std::uint32_t>(volume.size() / blockSize), blockSize}, {0, 0}};
  std::memcpy(volume.data(), &header, sizeof header);
  std::memcpy(volume.data() + sizeof header, blocks, sizeof blocks);
  // The checksum field is still zero while the header and block map are summed. Storing the
  // negated sum makes the 16-bit words add up to zero, so any later header change needs a new
  // checksum.
  const std::uint16_t checksum = static_cast<std::uint16_t>(-pi::Sum16(std::span(volume).first(kHeaderLength)));
  std::memcpy(volume.data() + offsetof(pi::VolumeHeader, checksum), &checksum, sizeof checksum);
  return volume;
}

}  // namespace vorel::ffs
