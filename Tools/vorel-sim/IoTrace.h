// Port and settings-window accesses as the trace shows them: each with the name
// of the port or window it reached, one aligned row per access.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Machine/BoardLayout.h"
#include "Platform/Machine/PortBus.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

// The access with the name its port has on the board of `layout`.
IoAccess PortTraceEntry(const machine::PortAccess& access, const machine::BoardLayout& layout);

// Both kinds of access in one list, by virtual time; accesses of the same time
// keep their order, ports first.
std::vector<IoAccess> MergeByTime(std::vector<IoAccess> ports, const std::vector<IoAccess>& window);

// What the access reached: "clock index", "PCI data", "settings window", ...;
// "port" for a port the platform does not name.
std::string_view AccessTarget(const IoAccess& access);

// A virtual time as the trace and the timeline show it: "      12.000 us".
std::string VirtualTimeText(std::uint64_t picoseconds);

// "      1.000 us  port    in8    0x0074      clock index          -> 0x00"
std::string TraceLine(const IoAccess& access);

}  // namespace vorel::sim
