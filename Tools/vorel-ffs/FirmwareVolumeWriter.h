// A firmware volume of the FFS2 file system: the volume header with a block map
// of equal blocks, the files one after the other on 8-byte boundaries, a pad
// file wherever a file's data alignment needs one, and the erased byte 0xFF
// (erase polarity 1) in every gap and in the free space up to the last block.
#pragma once

#include <cstdint>
#include <vector>

#include "Tools/vorel-ffs/FirmwareFileWriter.h"

namespace vorel::ffs {

inline constexpr std::uint32_t kDefaultBlockSize = 0x1000;

// `files` as WriteFirmwareFile wrote them.
Bytes WriteFirmwareVolume(const std::vector<Bytes>& files, std::uint32_t blockSize = kDefaultBlockSize);

}  // namespace vorel::ffs
