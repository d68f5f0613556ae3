// Port and settings-window accesses as the trace shows them.
#pragma once

#include <vector>

#include "Platform/Machine/PortBus.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

IoAccess PortTraceEntry(const machine::PortAccess& access);

// Both kinds of access in one list, by virtual time; accesses of the same time
// keep their order, ports first.
std::vector<IoAccess> MergeByTime(std::vector<IoAccess> ports, const std::vector<IoAccess>& window);

}  // namespace vorel::sim
