/*
 * Spreads each report of a scenario over its repetitions, pushing one request and one result
 * together each time, so the two lists stay equally long and an index means the same replayed
 * report in both. A report repeated twice and then a single one give three entries: 1/1, 1/2 and
 * 2/1.
 */
#include "Tools/vorel-sim/ReplayPlan.h"

namespace vorel::sim {

ReplayPlan PlanReplay(const Scenario& scenario) {
  ReplayPlan plan;
  for (std::size_t index = 0; index < scenario.reports.size(); index++) {
    const ReportScenario& report = scenario.reports[index];
    rendering::ReportRequest request;
    request.Type = report.type;
    request.Value = report.value;
    request.Size = report.EffectiveSize();
    request.DataType = report.dataType;
    // The payload goes to the reporter's buffer and DataAddress points at it;
    // otherwise DataAddress is the address as written (0 for none).
    request.Placement = (!report.address && !report.payload.empty()) ? EVENT_REPORTER_PAYLOAD_IN_BUFFER
                                                                      : EVENT_REPORTER_ADDRESS_AS_GIVEN;
    request.DataAddress = report.address.value_or(0);
    request.payload = report.payload;

    ReportResult asked;
    // Counted from 1, like the report[N] names in the parser's errors.
    asked.report = static_cast<std::uint32_t>(index + 1);
    asked.repetitions = report.repeat;
    asked.value = request.Value;
    asked.type = request.Type;
    asked.dataType = request.DataType;
    asked.size = request.Size;
    asked.address = request.DataAddress;
    for (std::uint32_t repetition = 1; repetition <= report.repeat; repetition++) {
      // The one field that differs between the copies of a report.
      asked.repetition = repetition;
      plan.requests.push_back(request);
      plan.results.push_back(asked);
    }
  }
  return plan;
}

}  // namespace vorel::sim
