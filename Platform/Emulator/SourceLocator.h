// The source line of an address in any loaded image whose debug image lies
// beside it (NAME.debug.efi next to NAME.efi), for fault reports and profiles.
// An image without one, or with one that does not match it, names no lines.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "Platform/DebugInfo/DebugImage.h"
#include "Platform/Emulator/LoadedImage.h"
#include "Platform/DebugInfo/SourceLines.h"

namespace vorel::emulator {

// NAME.debug.efi in `directory` for the image file NAME.efi.
std::filesystem::path DebugImagePath(const std::filesystem::path& directory, const std::string& imageFile);

// The debug image beside `imageFile` in `directory` when its code and data are
// the image's; otherwise nullopt, with `problem` saying why (empty when there
// is no debug image at all).
std::optional<DebugImage> MatchingDebugImage(const std::filesystem::path& directory, const std::string& imageFile,
                                             std::string& problem);

class SourceLocator {
 public:
  SourceLocator(const std::deque<LoadedImage>& images, const std::filesystem::path& imageDirectory);

  std::optional<SourceLine> At(std::uint32_t address) const;

 private:
  std::vector<SourceLines> lines_;  // rebased to where each image is loaded
};

}  // namespace vorel::emulator
