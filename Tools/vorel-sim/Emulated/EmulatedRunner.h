// Runs a scenario on the emulated machine: the real VorelEventWorkerPei.efi and
// VorelPlatformFirmware.efi in the IA32 emulator, on the scenario's board.
#pragma once

#include <filesystem>

#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

// `imageDirectory` holds both images and their link maps.
SimulationResult RunEmulated(const Scenario& scenario, const RunOptions& options,
                             const std::filesystem::path& imageDirectory);

}  // namespace vorel::sim
