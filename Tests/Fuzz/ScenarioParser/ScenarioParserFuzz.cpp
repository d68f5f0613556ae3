// Fuzz target of the scenario parser: any bytes either parse into a scenario or
// raise a ScenarioError; nothing else may happen (no other exception, no crash,
// no sanitizer report). Built for libFuzzer with clang (-fsanitize=fuzzer), and
// as a plain program that replays files, which the tests run on the seeds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Tools/vorel-sim/ScenarioError.h"
#include "Tools/vorel-sim/ScenarioParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vorel::sim::Scenario scenario =
        vorel::sim::ParseScenario(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.toml");
    // A scenario that parses holds only what its limits allow.
    if (scenario.reports.size() > vorel::sim::kMaximumReports) {
      __builtin_trap();
    }
    for (const vorel::sim::ReportScenario& report : scenario.reports) {
      if (report.payload.size() > vorel::sim::kMaximumPayloadBytes || report.repeat == 0 ||
          report.repeat > vorel::sim::kMaximumRepeat) {
        __builtin_trap();
      }
    }
  } catch (const vorel::sim::ScenarioError&) {
  }
  return 0;
}
