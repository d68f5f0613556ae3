// The real IA32 images of the build, from the folder VOREL_IMAGE_DIR names.
#pragma once

#include <filesystem>
#include <string>

namespace vorel::test {

inline constexpr const char* kModuleImageName = "VorelEventWorkerPei";
inline constexpr const char* kFirmwareImageName = "VorelPlatformFirmware";

inline std::filesystem::path ImageDirectory() { return VOREL_IMAGE_DIR; }
inline std::filesystem::path ImagePath(const std::string& name) { return ImageDirectory() / (name + ".efi"); }
// The same image linked with its DWARF kept.
inline std::filesystem::path DebugImagePath(const std::string& name) { return ImageDirectory() / (name + ".debug.efi"); }
inline std::filesystem::path MapPath(const std::string& name) { return ImageDirectory() / (name + ".map"); }

}  // namespace vorel::test
