// Adds firmware files to the PEI volume of a flash image that keeps its
// volumes in an LZMA-compressed GUID-defined section of a volume-image file
// (as the firmware images QEMU boots do): the stream is decoded, each file is
// put at an 8-byte boundary of the PEI volume's free space, the stream is
// encoded again with its own properties and the section and file around it
// are resized and sealed. Each file is read back as a loader would first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/vorel-ffs/FirmwareFileWriter.h"

namespace vorel::ffs {

struct InsertedFile {
  std::string name;            // as the caller called it, for messages
  Bytes bytes;
};

struct PeiVolumeInsertion {
  Bytes flash;                          // the image with the files in it
  std::vector<std::size_t> fileOffsets; // of each file in the PEI volume
  std::size_t peiVolumeFreeBefore = 0;  // bytes of free space before and after
  std::size_t peiVolumeFreeAfter = 0;
  std::size_t compressedBefore = 0;     // the LZMA stream's size before and after
  std::size_t compressedAfter = 0;
};

// A FirmwareWriteError when the image has no such compressed PEI volume, a
// file is refused by the loader or already in the volume, or the files or the
// new stream do not fit.
PeiVolumeInsertion InsertIntoPeiVolume(const Bytes& flash, const std::vector<InsertedFile>& files);

}  // namespace vorel::ffs
