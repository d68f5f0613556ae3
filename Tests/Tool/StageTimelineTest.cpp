// A stage's timeline from the moments its logs kept their entries: each arrival
// is the next entry of its own log, a diagnostic a message or an assertion as
// the diagnostics say, and the result ends a stage that returned.
#include "Tools/vorel-sim/StageTimeline.h"

#include <gtest/gtest.h>

#include "Platform/Firmware/LogArrival.h"

namespace vorel::sim {
namespace {

using Kind = StageEvent::Kind;

constexpr std::uint32_t kRecord = LOG_ARRIVAL_EVENT_RECORD;
constexpr std::uint32_t kDiagnostic = LOG_ARRIVAL_DIAGNOSTIC;

Diagnostics MessageAssertionMessage() {
  Diagnostics diagnostics;
  diagnostics.messages = {{0x80000000, "a", "a"}, {0x40, "b", "b"}};
  diagnostics.assertions = {{"x.cpp", 7, "Size > 0"}};
  diagnostics.arrival = {Diagnostics::Kind::kMessage, Diagnostics::Kind::kAssertion, Diagnostics::Kind::kMessage};
  return diagnostics;
}

struct TimelineCase {
  const char* name;
  std::vector<rendering::LogArrival> arrivals;
  std::size_t records;
  std::optional<std::uint64_t> returnedAt;
  std::vector<StageEvent> events;
};

const TimelineCase kCases[] = {
    {"RecordsAndDiagnosticsInterleaved",
     {{10, kDiagnostic}, {20, kRecord}, {30, kDiagnostic}, {40, kRecord}, {50, kDiagnostic}},
     2,
     60,
     {{Kind::kMessage, 0, 10},
      {Kind::kRecord, 0, 20},
      {Kind::kAssertion, 0, 30},
      {Kind::kRecord, 1, 40},
      {Kind::kMessage, 1, 50},
      {Kind::kResult, 0, 60}}},
    {"CutShortByAFault", {{10, kDiagnostic}, {20, kDiagnostic}}, 0, std::nullopt,
     {{Kind::kMessage, 0, 10}, {Kind::kAssertion, 0, 20}}},
    // An arrival the logs do not hold (none is expected) names no entry.
    {"ArrivalsBeyondTheEntries", {{10, kRecord}, {20, kRecord}, {30, 7}}, 1, 40,
     {{Kind::kRecord, 0, 10}, {Kind::kResult, 0, 40}}},
    {"NothingButTheResult", {}, 0, 5, {{Kind::kResult, 0, 5}}},
};

class StageTimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(StageTimelineTest, GivesEachEntryItsArrival) {
  const TimelineCase& timeline = GetParam();
  EXPECT_EQ(StageTimeline(timeline.arrivals, timeline.records, MessageAssertionMessage(), timeline.returnedAt),
            timeline.events);
}

INSTANTIATE_TEST_SUITE_P(Cases, StageTimelineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorel::sim
