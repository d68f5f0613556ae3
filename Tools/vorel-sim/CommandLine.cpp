/*
 * Parses the command line, then either decodes records or runs a scenario and prints the result.
 * CLI11 fills one Request; RunCommandLine picks the path after parsing, and Run takes a simulation
 * from the board and scenario through the program's runner to the output. Results go to standard
 * output; errors go to standard error under the program's name and become the exit status.
 */
#include "Tools/vorel-sim/CommandLine.h"

#include <CLI/CLI.hpp>
#include <unistd.h>
#include <fmt/format.h>

#include <array>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "Tools/vorel-sim/BoardChoice.h"
#include "Tools/vorel-sim/DecodeCommand.h"
#include "Tools/vorel-sim/JsonReport.h"
#include "Tools/vorel-sim/ProgramFolder.h"
#include "Tools/vorel-sim/ScenarioError.h"
#include "Tools/vorel-sim/ScenarioParser.h"
#include "Tools/vorel-sim/TextReport.h"

#ifndef VOREL_SOURCE_SCENARIOS
#error "VOREL_SOURCE_SCENARIOS names the source tree's Scenarios folder"
#endif
#ifndef VOREL_INSTALLED_SCENARIOS
#error "VOREL_INSTALLED_SCENARIOS names the installed Scenarios folder, relative to the program's"
#endif
#ifndef VOREL_SIM_VERSION
#error "VOREL_SIM_VERSION is the tool's version"
#endif

namespace vorel::sim {

namespace {

constexpr const char* kDefaultScenarioName = "default-boot.toml";
constexpr const char* kScenarioFolder = "Scenarios";
constexpr const char* kStandardInput = "-";

constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0  the run ended normally\n"
    "  1  a fault stopped the run\n"
    "  2  the scenario, the input or the command line is wrong (a file it names cannot be written\n"
    "     included); nothing was run\n"
    "  3  the runner could not run (images missing or unreadable)\n";

// Everything the command line asked for.
struct Request {
  // Options are kept as optionals where one left out must differ from one given with its default:
  // decode refuses '--machine pc' as well as '--machine ovmf'.
  std::optional<std::string> scenario;
  bool json = false;
  bool recordsOnly = false;
  bool quiet = false;
  std::optional<std::string> imageFrom;
  std::optional<std::string> board;
  std::optional<std::string> machine;
  // The parser writes some members of this directly; its imageFrom, machine, board and layout are
  // derived from the strings above after parsing.
  RunOptions run;
  DecodeRequest decode;
};

// A flag that may be given once; a second time is refused as a mistake.
CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool& value, const std::string& help) {
  return app.add_flag(name, value, help)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

void DefineRunOptions(CLI::App& app, Request& request) {
  app.add_option("scenario", request.scenario,
                 "Scenario file (TOML, docs/scenario-format.md); '-' reads it from standard input; the default boot "
                 "when left out");
  CLI::Option* json = AddFlag(app, "--json", request.json, "Print one JSON document (docs/json-output.md)");
  CLI::Option* records = AddFlag(app, "--records-only", request.recordsOnly, "Show the logged records and the fault alone");
  CLI::Option* quiet = AddFlag(app, "--quiet", request.quiet, "Show the summary line alone");
  // In CLI11 an exclusion works in both directions, so these two statements cover all three pairs
  // of output modes.
  json->excludes(records)->excludes(quiet);
  records->excludes(quiet);
  AddFlag(app, "--trace-io", request.run.traceIo,
          "Also show every port and settings-window access, by stage, with its virtual time");
  app.add_option("--board", request.board,
                 "Boot the module built for this board (Boards/NAME/board.toml, docs/board-format.md) on a platform "
                 "with the board's devices where it puts them; default 'default'")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  app.add_option("--image-from", request.imageFrom, "Take the module from its .efi (the default) or from its .ffs")
      ->check(CLI::IsMember({"efi", "ffs"}))
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  app.add_option("--machine", request.machine,
                 "Run on the modelled PC (pc, the default) or on QEMU under its 32-bit OVMF firmware (ovmf; "
                 "docs/real-firmware.md)")
      ->check(CLI::IsMember({"pc", "ovmf"}))
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  // Output hands the profile flag to the text writer alone, which is why it cannot be combined
  // with --json.
  AddFlag(app, "--profile", request.run.profile,
          "Also show, for the start-up and each report, the module's instructions by function (emulated run)")
      ->excludes(json);
  app.add_option("--gdb", request.run.gdbAddress,
                 "Stop before the module's entry and serve a GDB remote session on [HOST:]PORT (loopback unless a "
                 "host is given; port 0 picks a free one; docs/debugging.md)")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  app.add_option("--coverage", request.run.coverageFile, "Write the module's line coverage of the run to FILE (lcov)")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// The subcommand has its own --json and --board, so position decides which one is set: '--board X
// decode' sets the run's, which is then refused, and 'decode --board X' sets the decoder's.
void DefineDecode(CLI::App& app, Request& request) {
  CLI::App* decode = app.add_subcommand(
      "decode", "Decode event records written as hex: from the arguments, a file, or standard input");
  decode->add_option("hex", request.decode.arguments, "Records in hex, one per argument");
  decode->add_option("--file", request.decode.file, "A file of records in hex ('-' for standard input)")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  AddFlag(*decode, "--concatenated", request.decode.concatenated,
          "The input is one log, record after record, each as long as its Length says; "
          "otherwise one record per line");
  AddFlag(*decode, "--json", request.decode.json, "Print one JSON document");
  decode->add_option("--board", request.decode.board,
                     "Name each record's event, class and severity, and the row that matched, from this board's "
                     "file (Boards/NAME/board.toml)")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  decode->footer("With neither HEX nor --file, the records come from standard input.");
  // The callback merely marks the choice. The decoding itself waits until RunCommandLine has
  // checked for run options given alongside it.
  decode->callback([&request] { request.decode.chosen = true; });
}

std::string Footer(const Program& program) {
  std::string footer = kExitStatuses;
  if (!program.environment.empty()) {
    footer += "\nEnvironment:\n" + program.environment;
  }
  // This text follows program.environment directly, so that string has to end with a line break.
  footer +=
      "  NO_COLOR         when set and not empty, no colour even on a terminal\n"
      "\nWith no scenario the default boot runs (Scenarios/default-boot.toml).";
  return footer;
}

std::string ReadStandardInput() {
  std::ostringstream text;
  text << std::cin.rdbuf();
  return text.str();
}

// A lone '-' is taken as standard input, so a file of that name has to be given as './-'. The name
// passed to ParseScenario stands in for the path a file would have.
Scenario LoadRequested(const Request& request, const char* argv0) {
  if (request.scenario && *request.scenario == kStandardInput) {
    return ParseScenario(ReadStandardInput(), "standard input");
  }
  return LoadScenario(request.scenario ? std::filesystem::path(*request.scenario) : DefaultScenarioPath(argv0));
}

std::string Output(const SimulationResult& result, const Request& request) {
  if (request.json) {
    return WriteJson(result);
  }
  TextOptions text;
  // The parser refuses --quiet together with --records-only, so at most one of these two tests
  // holds.
  text.detail = request.quiet         ? TextDetail::kSummary
                : request.recordsOnly ? TextDetail::kRecordsOnly
                                      : TextDetail::kFull;
  // The style is chosen for standard output because that is where Run prints this text.
  text.style = StyleFor(STDOUT_FILENO);
  text.profile = request.run.profile;
  return WriteText(result, text);
}

// The request is taken by value: the chosen board's name and layout are written into this copy
// before the runner gets its options.
int Run(const Program& program, Request request, const char* argv0) {
  Scenario scenario;
  try {
    // Without --board the default board runs as this program was built for it,
    // so an installed program needs no board file.
    if (request.board) {
      // The board comes before the scenario, so a wrong board name is reported without first
      // waiting for a scenario on standard input.
      const ChosenBoard board = LoadBoard(*request.board);
      request.run.board = board.name;
      request.run.layout = board.layout;
    }
    scenario = LoadRequested(request, argv0);
  } catch (const ScenarioError& error) {
    std::cerr << program.name << ": " << error.what() << "\n";
    return kExitBadInput;
  }

  SimulationResult result;
  // Handlers are tried in order, so std::exception has to stay last; placed earlier it would also
  // take the runner errors that derive from it. A usage error counts as bad input and gives status
  // 2, while the other two give 3.
  try {
    result = program.runner(scenario, request.run);
  } catch (const RunnerUsageError& error) {
    std::cerr << program.name << ": " << error.what() << "\n";
    return kExitBadInput;
  } catch (const RunnerError& error) {
    std::cerr << program.name << ": " << error.what() << "\n";
    return kExitRunnerFailed;
  } catch (const std::exception& error) {
    // A failure of the host side, not of the module: said as such, never a crash.
    std::cerr << program.name << ": the run could not be completed: " << error.what() << "\n";
    return kExitRunnerFailed;
  }

  // The result is printed for a faulted run too; the fault then adds a line on standard error and
  // changes the status. Flushing first keeps the report ahead of that line when both streams go to
  // the same terminal.
  std::cout << Output(result, request);
  std::cout.flush();
  if (result.Faulted()) {
    std::cerr << program.name << ": the run stopped on a fault: " << result.fault->kind << ": "
              << result.fault->description << "\n";
    return kExitFault;
  }
  return kExitSuccess;
}

}  // namespace

// Returns the first candidate folder that holds the default scenario as a regular file. The source
// tree's path is returned unchecked, so if the file is missing there too, that comes to light when
// the scenario is loaded.
std::filesystem::path DefaultScenarioPath(const char* argv0) {
  const std::filesystem::path own = ProgramFolder();
  // Without a known program folder, the folder part of argv0 is used. For a bare program name that
  // part is empty, and the candidates become relative to the current directory.
  const std::filesystem::path folder = own.empty() ? std::filesystem::path(argv0).parent_path() : own;
  // For a program in /opt/tool/bin these are /opt/tool/bin/Scenarios, then /opt/tool/Scenarios,
  // then the installed folder resolved from /opt/tool/bin.
  const std::array candidates{folder / kScenarioFolder, folder.parent_path() / kScenarioFolder,
                              folder / VOREL_INSTALLED_SCENARIOS};
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    // The overload with an error code does not throw for a missing or unreadable folder; the
    // search just moves on to the next candidate.
    if (std::filesystem::is_regular_file(candidate / kDefaultScenarioName, error)) {
      // Normalising folds '..' steps out of the path by its text alone, without touching the file
      // system.
      return (candidate / kDefaultScenarioName).lexically_normal();
    }
  }
  return std::filesystem::path(VOREL_SOURCE_SCENARIOS) / kDefaultScenarioName;
}

int RunCommandLine(int argc, char** argv, const Program& program) {
  CLI::App app(program.description, program.name);
  // The option definitions keep references into this object, so it must exist before them and stay
  // in place until parsing is done.
  Request request;
  DefineRunOptions(app, request);
  DefineDecode(app, request);
  app.set_version_flag("--version", [&program] {
    std::string text = fmt::format("{} {}", program.name, VOREL_SIM_VERSION);
    // The details are optional, and calling an empty std::function would throw, hence the test.
    return program.versionDetails ? text + "\n" + program.versionDetails() : text;
  });
  app.footer(Footer(program));
  // CLI11 reports --help and --version by throwing as well. CLI::Success derives from
  // CLI::ParseError, so its handler has to come first, or a request for help would end as a
  // command line error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    // --help and --version: their text on standard output.
    app.exit(done);
    return kExitSuccess;
  } catch (const CLI::ParseError& error) {
    std::cerr << program.name << ": " << error.what() << "\n"
              << program.name << ": see '" << program.name << " --help'\n";
    return kExitBadInput;
  }
  if (request.decode.chosen) {
    // The parser accepts a run's options ahead of the subcommand, so they are refused here instead
    // of being silently dropped. A new run option needs a place in this list to be refused too.
    if (request.scenario || request.json || request.recordsOnly || request.quiet || request.run.traceIo ||
        request.run.profile || request.imageFrom || request.machine || request.run.gdbAddress ||
        request.run.coverageFile || request.board) {
      std::cerr << program.name << ": a run's options do not go with 'decode', which takes its own after it ("
                << program.name << " decode --help)\n";
      return kExitBadInput;
    }
    return RunDecode(request.decode, program.name);
  }
  // The parser has already limited both strings to their known values. An empty optional compares
  // unequal to a string, so an option left out falls to the default: the .efi image, and the
  // modelled PC below.
  request.run.imageFrom = request.imageFrom == "ffs" ? emulator::ImageSource::kFfs : emulator::ImageSource::kEfi;
  request.run.machine = request.machine == "ovmf" ? Machine::kOvmf : Machine::kModelled;
  return Run(program, request, argv[0]);
}

}  // namespace vorel::sim
