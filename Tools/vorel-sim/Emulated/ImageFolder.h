// The images vorel-sim runs, from the folder VOREL_IMAGE_DIR names or from the
// build's own. The folder holds VorelEventWorkerPei.efi (or, with --image-from
// ffs, VorelEventWorkerPei.ffs) and, when there, its
// link map VorelEventWorkerPei.map, which names the functions a fault happens
// in; without it, addresses go without names (said once, on standard error).
// The substitute firmware (VorelPlatformFirmware.efi with its map, which the
// run needs to find its stages) comes from the folder when both are there, else
// from the build.
#pragma once

#include <filesystem>
#include <ostream>

#include "Platform/Emulator/EmulatedPlatform.h"

namespace vorel::sim {

emulator::PlatformImages LoadImageFolder(const std::filesystem::path& chosen, const std::filesystem::path& built,
                                         emulator::ImageSource module, std::ostream& notes);

}  // namespace vorel::sim
