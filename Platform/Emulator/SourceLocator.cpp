#include "Platform/Emulator/SourceLocator.h"

#include "Platform/Emulator/DebugImage.h"

namespace vorel::emulator {

namespace {

constexpr const char* kDebugImageExtension = ".debug.efi";

}  // namespace

std::filesystem::path DebugImagePath(const std::filesystem::path& directory, const std::string& imageFile) {
  return directory / std::filesystem::path(imageFile).replace_extension(kDebugImageExtension);
}

SourceLocator::SourceLocator(const std::deque<LoadedImage>& images, const std::filesystem::path& imageDirectory) {
  for (const LoadedImage& image : images) {
    const std::filesystem::path path = DebugImagePath(imageDirectory, image.name);
    if (std::filesystem::exists(path)) {
      const DebugImage debugImage = DebugImage::FromFile(path);
      lines_.push_back(SourceLines::FromImage(debugImage).RebasedTo(debugImage.PreferredBase(), image.base));
    }
  }
}

std::optional<SourceLine> SourceLocator::At(std::uint32_t address) const {
  for (const SourceLines& lines : lines_) {
    if (auto line = lines.At(address)) {
      return line;
    }
  }
  return std::nullopt;
}

}  // namespace vorel::emulator
