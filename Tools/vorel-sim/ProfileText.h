// The readable profile of a run: for the start-up and each report, the module's
// instructions in each of its functions, most first.
#pragma once

#include <string>

#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

std::string WriteProfile(const SimulationResult& result);

}  // namespace vorel::sim
