// The reports of a scenario in the order they are made, repetitions spelled out:
// the request each runner makes (the reporter's request and its payload), and the
// result each one starts from, which says which report it is and what it asked
// for. Both runners replay from this plan.
#pragma once

#include <vector>

#include "Platform/Rendering/ReportRequest.h"
#include "Tools/vorel-sim/Scenario.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

struct ReplayPlan {
  std::vector<rendering::ReportRequest> requests;
  // One for each request, in the same order.
  std::vector<ReportResult> results;
};

ReplayPlan PlanReplay(const Scenario& scenario);

}  // namespace vorel::sim
