// The readable report of a run: the start-up, then each report with its result,
// every record the event log received decoded field by field and in hex, and the
// module's messages and assertions as text; the clock at the end; the fault.
#pragma once

#include <string>

#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

std::string WriteText(const SimulationResult& result);

}  // namespace vorel::sim
