#include "Tools/vorel-sim/ReplayPlan.h"

namespace vorel::sim {

std::vector<PlannedReport> PlanReplay(const Scenario& scenario) {
  std::vector<PlannedReport> plan;
  for (std::size_t index = 0; index < scenario.reports.size(); index++) {
    const ReportScenario& report = scenario.reports[index];
    for (std::uint32_t repetition = 1; repetition <= report.repeat; repetition++) {
      PlannedReport planned;
      planned.report = &report;
      planned.number = static_cast<std::uint32_t>(index + 1);
      planned.repetition = repetition;
      planned.payloadInReporterBuffer = !report.address && !report.payload.empty();
      planned.dataAddress = report.address.value_or(0);
      plan.push_back(planned);
    }
  }
  return plan;
}

ReportResult ResultHeader(const PlannedReport& planned) {
  ReportResult result;
  result.report = planned.number;
  result.repetition = planned.repetition;
  result.repetitions = planned.report->repeat;
  result.value = planned.report->value;
  result.type = planned.report->type;
  result.dataType = planned.report->dataType;
  result.size = planned.report->EffectiveSize();
  result.address = planned.dataAddress;
  return result;
}

}  // namespace vorel::sim
