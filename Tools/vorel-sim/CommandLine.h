// The command line both programs share:
//   PROGRAM [SCENARIO | -] [--json | --records-only | --quiet] [--trace-io] [--profile]
//           [--image-from efi|ffs] [--board NAME]
//   PROGRAM decode [HEX...] [--file FILE | -] [--concatenated] [--json] [--board NAME]
//   PROGRAM --version | --help
// Exit status: 0 the run ended normally, 1 a fault stopped it, 2 the scenario,
// the input or the command line is wrong (nothing was run), 3 the runner could
// not run.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFault = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitRunnerFailed = 3;

// What differs between the two programs.
struct Program {
  std::string name;
  std::string description;
  Runner runner;
  // The lines --version shows after the program's own: what it runs, by hash.
  std::function<std::string()> versionDetails;
  // The environment variables it reads, one "NAME  meaning" line each, for --help.
  std::string environment;
};

int RunCommandLine(int argc, char** argv, const Program& program);

// The default scenario: next to the executable (Scenarios/ beside it or one
// folder up), installed with it (share/vorel-sim/Scenarios beside its bin
// folder), else in the source tree the program was built from.
std::filesystem::path DefaultScenarioPath(const char* argv0);

}  // namespace vorel::sim
