// The command line both programs share:
//   PROGRAM [SCENARIO] [--json] [--trace-io] [--profile] [--image-from efi|ffs]
// Exit status: 0 the run ended normally, 1 a fault stopped it, 2 the scenario or
// the command line is wrong (nothing was run), 3 the runner could not run.
#pragma once

#include <filesystem>
#include <string>

#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFault = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitRunnerFailed = 3;

int RunCommandLine(int argc, char** argv, const std::string& name, const std::string& description,
                   const Runner& runner);

// The default scenario: next to the executable (Scenarios/ beside it or one
// folder up), else in the source tree the program was built from.
std::filesystem::path DefaultScenarioPath(const char* argv0);

}  // namespace vorel::sim
