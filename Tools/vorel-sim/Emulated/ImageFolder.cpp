/*
 * Picks the module and the firmware from a chosen folder, with the build's folder as a fallback
 * for the firmware alone. The module always comes from the chosen folder, with or without a link
 * map, while the firmware is taken from there only as a complete pair.
 */
#include "Tools/vorel-sim/Emulated/ImageFolder.h"

namespace vorel::sim {

namespace {

constexpr const char* kImageSuffix = ".efi";
constexpr const char* kMapSuffix = ".map";

std::filesystem::path FileOf(const std::filesystem::path& folder, const char* name, const char* suffix) {
  return folder / (std::string(name) + suffix);
}

bool Exists(const std::filesystem::path& path) {
  // A failed lookup counts as absent instead of throwing; so does a folder of that name.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The module image with a table of no symbols, at the image's own base.
emulator::ImageFiles WithoutMap(const std::filesystem::path& folder, emulator::ImageSource source) {
  emulator::PeImage image = emulator::ImageFiles::LoadImage(folder, emulator::PlatformImages::kModuleName, source);
  // The empty table is still moved to the image's preferred base. It is built before the image is
  // moved away in the return.
  const emulator::SymbolTable none = emulator::SymbolTable{}.RebasedTo(image.PreferredBase());
  return {std::move(image), none};
}

}  // namespace

emulator::PlatformImages LoadImageFolder(const std::filesystem::path& chosen, const std::filesystem::path& built,
                                         emulator::ImageSource source, std::ostream& notes) {
  using emulator::ImageFiles;
  using emulator::PlatformImages;
  const std::filesystem::path moduleMap = FileOf(chosen, PlatformImages::kModuleName, kMapSuffix);
  const bool moduleMapHere = Exists(moduleMap);
  ImageFiles module =
      moduleMapHere ? ImageFiles::Load(chosen, PlatformImages::kModuleName, source) : WithoutMap(chosen, source);
  if (!moduleMapHere) {
    notes << "vorel-sim: " << moduleMap.string()
          << " is not there: the module's addresses are shown without function names, and a dead loop is "
             "found as a runaway\n";
  }
  // Image and map are tested together, so an image from one folder is never paired with a map from
  // the other.
  const bool firmwareHere = Exists(FileOf(chosen, PlatformImages::kFirmwareName, kImageSuffix)) &&
                            Exists(FileOf(chosen, PlatformImages::kFirmwareName, kMapSuffix));
  return {std::move(module), ImageFiles::Load(firmwareHere ? chosen : built, PlatformImages::kFirmwareName)};
}

}  // namespace vorel::sim
