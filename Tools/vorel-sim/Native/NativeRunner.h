// Runs a scenario with the module linked into this 32-bit process: the module's
// sources as the image carries them, the substitute firmware and the board, the
// processor seam served by the host backend. Every guest call is bounded: a dead
// loop is given up after a fixed number of passes, a spin loop after a fixed
// span of virtual time, and a fault of the process (an access to an address
// nothing is mapped at) ends the run with its report.
#pragma once

#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

SimulationResult RunNative(const Scenario& scenario, const RunOptions& options);

}  // namespace vorel::sim
