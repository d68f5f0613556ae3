// The benchmark's exact counts, the same on every machine: the files a board
// build takes, the images' file and section sizes, and for each stage of a
// typical boot on the emulated machine the deepest stack, the module's
// instructions, the port accesses and all instructions. Benchmarks/README.md
// shows their text as a run prints it.
#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/Emulator/EmulatedPlatform.h"
#include "Tools/vorel-sim/BoardChoice.h"

namespace vorel::bench {

// {"board", "shipped", "images", "stages"} of `board`'s build, whose images
// `images` were loaded from `imageDirectory`.
nlohmann::json MeasureCounts(const sim::ChosenBoard& board, const std::filesystem::path& imageDirectory,
                             const emulator::PlatformImages& images);

// The counts as the page shows them, on standard output.
void PrintCountsText(const nlohmann::json& counts);

}  // namespace vorel::bench
