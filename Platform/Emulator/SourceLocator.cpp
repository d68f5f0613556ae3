#include "Platform/Emulator/SourceLocator.h"

#include "Platform/DebugInfo/DebugImage.h"

namespace vorel::emulator {

namespace {

constexpr const char* kDebugImageExtension = ".debug.efi";

}  // namespace

std::filesystem::path DebugImagePath(const std::filesystem::path& directory, const std::string& imageFile) {
  return directory / std::filesystem::path(imageFile).replace_extension(kDebugImageExtension);
}

std::optional<DebugImage> MatchingDebugImage(const std::filesystem::path& directory, const std::string& imageFile,
                                             std::string& problem) {
  problem.clear();
  const std::filesystem::path path = DebugImagePath(directory, imageFile);
  if (!std::filesystem::exists(path)) {
    return std::nullopt;
  }
  if (!std::filesystem::exists(directory / imageFile)) {
    problem = path.filename().string() + " lies without " + imageFile + " to compare it with";
    return std::nullopt;
  }
  DebugImage debugImage = DebugImage::FromFile(path);
  if (const auto difference = DifferenceFromShipped(DebugImage::FromFile(directory / imageFile), debugImage)) {
    problem = path.filename().string() + " is not the debug image of " + imageFile + ": " + *difference;
    return std::nullopt;
  }
  return debugImage;
}

SourceLocator::SourceLocator(const std::deque<LoadedImage>& images, const std::filesystem::path& imageDirectory) {
  for (const LoadedImage& image : images) {
    std::string problem;
    if (const auto debugImage = MatchingDebugImage(imageDirectory, image.name, problem)) {
      lines_.push_back(SourceLines::FromImage(*debugImage).RebasedTo(debugImage->PreferredBase(), image.base));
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
