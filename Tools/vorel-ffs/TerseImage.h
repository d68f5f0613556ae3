// The terse (TE) form of a PE32 image, the usual form of a PEIM: the headers up
// to the section table are stripped and a 40-byte TE header takes their place,
// carrying what a loader still needs (machine, entry point, image base, the
// relocation and debug directories) and how many bytes were stripped. The
// sections' data follow the header size a PI loader derives from the base of
// code, trimmed to what they fill in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace vorel::ffs {

// The TE image of `peFile`; an ImageLoadError when `peFile` is not a loadable
// IA32 PE32 image, a FirmwareWriteError when its headers do not fit a TE header.
std::vector<std::uint8_t> MakeTerseImage(const std::vector<std::uint8_t>& peFile);

}  // namespace vorel::ffs
