/*
 * Merges a stage's two logs into one event list in a single walk over their arrivals. An arrival
 * says only which log grew, so a counter per log finds the entry, and messages and assertions are
 * numbered apart.
 */
#include "Tools/vorel-sim/StageTimeline.h"

#include "Platform/Firmware/LogArrival.h"

namespace vorel::sim {

std::vector<StageEvent> StageTimeline(const std::vector<rendering::LogArrival>& arrivals, std::size_t records,
                                      const Diagnostics& diagnostics, std::optional<std::uint64_t> returnedAt) {
  std::vector<StageEvent> events;
  std::size_t record = 0;
  std::size_t diagnostic = 0;
  std::size_t message = 0;
  std::size_t assertion = 0;
  for (const rendering::LogArrival& arrival : arrivals) {
    // An arrival beyond the entries its log kept is dropped. Arrivals diagnostic, record,
    // diagnostic with the kinds message, assertion give message 0, record 0, assertion 0.
    if (arrival.log == LOG_ARRIVAL_EVENT_RECORD && record < records) {
      events.push_back({StageEvent::Kind::kRecord, record++, arrival.picoseconds});
    } else if (arrival.log == LOG_ARRIVAL_DIAGNOSTIC && diagnostic < diagnostics.arrival.size()) {
      const Diagnostics::Kind kind = diagnostics.arrival[diagnostic++];
      if (kind == Diagnostics::Kind::kMessage) {
        events.push_back({StageEvent::Kind::kMessage, message++, arrival.picoseconds});
      } else {
        events.push_back({StageEvent::Kind::kAssertion, assertion++, arrival.picoseconds});
      }
    }
  }
  if (returnedAt) {
    events.push_back({StageEvent::Kind::kResult, 0, *returnedAt});
  }
  return events;
}

}  // namespace vorel::sim
