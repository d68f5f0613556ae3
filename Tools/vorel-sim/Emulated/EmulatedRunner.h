// Runs a scenario on the emulated machine: the real VorelEventWorkerPei.efi and
// VorelPlatformFirmware.efi in the IA32 emulator, on the scenario's board.
#pragma once

#include <filesystem>
#include <functional>

#include "Platform/Emulator/EmulatedPlatform.h"
#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

// `loadImages` gives both images with their symbols (Emulated/ImageFolder.h).
SimulationResult RunEmulated(const Scenario& scenario, const RunOptions& options,
                             const std::function<emulator::PlatformImages()>& loadImages);

// The same with both images and their link maps from `imageDirectory`.
SimulationResult RunEmulated(const Scenario& scenario, const RunOptions& options,
                             const std::filesystem::path& imageDirectory);

}  // namespace vorel::sim
