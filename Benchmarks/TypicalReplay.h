// The replay both halves of the benchmark time: a working board (print level 2)
// and N typical reports (0x801000B1, data type 3, 10 bytes), run by the same
// runner vorel-sim or vorel-sim-native uses, with no output written.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "Tools/vorel-sim/Runner.h"
#include "Tools/vorel-sim/ScenarioParser.h"

namespace vorel::bench {

// A [[report]] repeats at most this often.
inline constexpr std::uint32_t kMostRepetitions = 1000;

inline sim::Scenario TypicalScenario(std::uint32_t reports) {
  std::string text = "[controller]\nwindow = \"usable\"\nsettings = { \"0x275\" = 2 }\n";
  for (std::uint32_t left = reports; left > 0;) {
    const std::uint32_t repeat = std::min(left, kMostRepetitions);
    text += "[[report]]\nvalue = 0x801000B1\ndata_type = 3\npayload = \"00 01 02 03 04 05 06 07 08 09\"\nrepeat = " +
            std::to_string(repeat) + "\n";
    left -= repeat;
  }
  return sim::ParseScenario(text, "typical replay");
}

// Host seconds that `reports` - 1 reports add to a run of one: the boot, the
// images and the writing of results are the same in both and drop out.
template <typename RunScenario>
double ReplaySeconds(std::uint32_t reports, RunScenario run) {
  const auto timed = [&run](std::uint32_t count) {
    const sim::Scenario scenario = TypicalScenario(count);
    const auto start = std::chrono::steady_clock::now();
    run(scenario);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double one = timed(1);
  return timed(reports) - one;
}

}  // namespace vorel::bench
