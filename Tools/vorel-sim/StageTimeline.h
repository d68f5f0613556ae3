// A stage's events in the order they happened, from the moments its logs kept
// their entries: each arrival is the next entry of its log (the records in their
// order, the diagnostics in theirs, each a message or an assertion as the
// diagnostics say), and the stage's result comes last, at the stage's end, when
// the call returned. Both runners build their timelines here.
#pragma once

#include <optional>
#include <vector>

#include "Platform/Rendering/LogArrival.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

std::vector<StageEvent> StageTimeline(const std::vector<rendering::LogArrival>& arrivals, std::size_t records,
                                      const Diagnostics& diagnostics, std::optional<std::uint64_t> returnedAt);

}  // namespace vorel::sim
