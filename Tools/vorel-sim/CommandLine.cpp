#include "Tools/vorel-sim/CommandLine.h"

#include <CLI/CLI.hpp>

#include <array>
#include <iostream>
#include <optional>

#include "Tools/vorel-sim/JsonReport.h"
#include "Tools/vorel-sim/ProfileText.h"
#include "Tools/vorel-sim/ScenarioError.h"
#include "Tools/vorel-sim/ScenarioParser.h"
#include "Tools/vorel-sim/TextReport.h"

#ifndef VOREL_SOURCE_SCENARIOS
#error "VOREL_SOURCE_SCENARIOS names the source tree's Scenarios folder"
#endif

namespace vorel::sim {

namespace {

constexpr const char* kDefaultScenarioName = "default-boot.toml";
constexpr const char* kScenarioFolder = "Scenarios";

}  // namespace

std::filesystem::path DefaultScenarioPath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
  const std::filesystem::path folder = error ? std::filesystem::path(argv0).parent_path() : executable.parent_path();
  const std::array candidates{folder / kScenarioFolder / kDefaultScenarioName,
                              folder.parent_path() / kScenarioFolder / kDefaultScenarioName};
  for (const std::filesystem::path& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate, error)) {
      return candidate;
    }
  }
  return std::filesystem::path(VOREL_SOURCE_SCENARIOS) / kDefaultScenarioName;
}

int RunCommandLine(int argc, char** argv, const std::string& name, const std::string& description,
                   const Runner& runner) {
  CLI::App app(description, name);
  std::optional<std::string> scenarioPath;
  bool json = false;
  RunOptions options;
  app.add_option("scenario", scenarioPath, "Scenario file (TOML); the default boot when left out");
  app.add_flag("--json", json, "Print one JSON document instead of the readable report");
  app.add_flag("--trace-io", options.traceIo, "Also show every port and settings-window access with its virtual time");
  app.add_flag("--profile", options.profile,
               "Also show, for the start-up and each report, the module's instructions by function (emulated run)")
      ->excludes("--json");
  std::string imageFrom = "efi";
  app.add_option("--image-from", imageFrom, "Take the module from its .efi (the default) or from its .ffs")
      ->check(CLI::IsMember({"efi", "ffs"}));
  app.add_option("--gdb", options.gdbAddress,
                 "Stop before the module's entry and serve a GDB remote session on [HOST:]PORT (loopback unless a "
                 "host is given; port 0 picks a free one; docs/debugging.md)");
  app.add_option("--coverage", options.coverageFile, "Write the module's line coverage of the run to FILE (lcov)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? kExitSuccess : kExitBadInput;
  }
  options.imageFrom = imageFrom == "ffs" ? ImageFrom::kFfs : ImageFrom::kEfi;

  Scenario scenario;
  try {
    scenario = LoadScenario(scenarioPath ? std::filesystem::path(*scenarioPath) : DefaultScenarioPath(argv[0]));
  } catch (const ScenarioError& error) {
    std::cerr << app.get_name() << ": " << error.what() << "\n";
    return kExitBadInput;
  }

  SimulationResult result;
  try {
    result = runner(scenario, options);
  } catch (const RunnerUsageError& error) {
    std::cerr << app.get_name() << ": " << error.what() << "\n";
    return kExitBadInput;
  } catch (const RunnerError& error) {
    std::cerr << app.get_name() << ": " << error.what() << "\n";
    return kExitRunnerFailed;
  } catch (const std::exception& error) {
    // A failure of the host side, not of the module: said as such, never a crash.
    std::cerr << app.get_name() << ": the run could not be completed: " << error.what() << "\n";
    return kExitRunnerFailed;
  }

  std::cout << (json ? WriteJson(result) : WriteText(result));
  if (options.profile) {
    std::cout << WriteProfile(result);
  }
  std::cout.flush();
  if (result.Faulted()) {
    std::cerr << app.get_name() << ": the run stopped on a fault: " << result.fault->kind << ": "
              << result.fault->description << "\n";
    return kExitFault;
  }
  return kExitSuccess;
}

}  // namespace vorel::sim
