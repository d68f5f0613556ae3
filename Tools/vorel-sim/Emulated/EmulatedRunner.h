// Runs a scenario on the emulated machine: the real VorelEventWorkerPei.efi and
// VorelPlatformFirmware.efi in the IA32 emulator, on the scenario's board.
#pragma once

#include <filesystem>
#include <functional>

#include "Platform/Emulator/EmulatedPlatform.h"
#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

// Gives both images with their symbols, the module from the file the source names.
using ImageLoader = std::function<emulator::PlatformImages(emulator::ImageSource module)>;

// `loadImages` is asked for the images of options.imageFrom (Emulated/ImageFolder.h);
// source lines, --gdb and --coverage read the debug images in
// `debugImageDirectory` (NAME.debug.efi beside NAME.efi).
SimulationResult RunEmulated(const Scenario& scenario, const RunOptions& options, const ImageLoader& loadImages,
                             const std::filesystem::path& debugImageDirectory);

// The same with both images and their link maps from `imageDirectory`.
SimulationResult RunEmulated(const Scenario& scenario, const RunOptions& options,
                             const std::filesystem::path& imageDirectory);

}  // namespace vorel::sim
