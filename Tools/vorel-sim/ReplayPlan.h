// The reports of a scenario in the order they are made, repetitions spelled out,
// and where each one's DataAddress points. Both runners replay from this list.
#pragma once

#include <cstdint>
#include <vector>

#include "Tools/vorel-sim/Scenario.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

struct PlannedReport {
  const ReportScenario* report = nullptr;
  std::uint32_t number = 0;      // which [[report]], from 1
  std::uint32_t repetition = 0;  // from 1
  // The payload goes to the reporter's buffer and DataAddress points at it;
  // otherwise DataAddress is `dataAddress` as it stands (0 for none).
  bool payloadInReporterBuffer = false;
  std::uint64_t dataAddress = 0;
};

std::vector<PlannedReport> PlanReplay(const Scenario& scenario);

// The result of a planned report before it is made: what was asked for.
ReportResult ResultHeader(const PlannedReport& planned);

}  // namespace vorel::sim
