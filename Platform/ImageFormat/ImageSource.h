// Where an image is read from: <name>.efi, or the PE32 or TE section of the
// firmware file <name>.ffs, as a PEI Foundation reads it. Either way the image
// is named <name>.efi, the image the section holds.
#pragma once

namespace vorel::emulator {

enum class ImageSource { kEfi, kFfs };

}  // namespace vorel::emulator
