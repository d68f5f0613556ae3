// The project's benchmark: in one run on one machine, the module's counts for
// each stage of a typical boot (instructions, port accesses, deepest stack), the
// images' file and section sizes, and the typical replay's throughput on the
// emulated machine and natively, with their ratio, and the real-image fuzz
// target's executions per second over a fixed set of generated inputs, beside
// the module's native fuzz targets' own (libFuzzer runs of a fixed length).
// Counts are exact (BenchmarkCounts.h); throughputs are host times, reported and
// never judged here.
//
//   vorel-benchmark [--json] [--counts] [--reports N] [--board NAME] [--image-dir DIR]
//
// --counts prints the exact counts alone (files, sections, stages): the same on
// every machine, so a page can show them and a test compare. --board measures
// another board's build (build/image-NAME, build/native-NAME) on a platform with
// that board's devices.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Benchmarks/BenchmarkCounts.h"
#include "Benchmarks/ThroughputText.h"
#include "Benchmarks/TypicalReplay.h"
#include "Platform/Emulator/EmulatedPlatform.h"
#include "Tests/Fuzz/Image/ImageFuzzCase.h"
#include "Tools/vorel-sim/BoardChoice.h"
#include "Tools/vorel-sim/Emulated/EmulatedRunner.h"

namespace {

using Json = nlohmann::json;

// As many as a scenario may make.
constexpr std::uint32_t kDefaultReports = 2000;
// The fuzz target's inputs: this many, of random bytes from a fixed seed, each
// long enough for a board, a print level and two reports with some payload.
constexpr std::size_t kFuzzInputs = 20000;
constexpr std::size_t kLongestFuzzInput = 96;
constexpr std::uint64_t kFuzzInputSeed = 0x9E3779B97F4A7C15ull;
constexpr std::size_t kFuzzBlockCounters = 8192;

// The native fuzz targets (the fuzz build's), each run for a fixed number of
// inputs from a copy of its seeds with a fixed seed: name, longest input, runs.
struct NativeFuzzTarget {
  const char* name;
  std::size_t longestInput;
  std::size_t runs;
};
constexpr NativeFuzzTarget kNativeFuzzTargets[] = {
    {"Worker", 1024, 20000}, {"DebugMessage", 512, 20000}, {"HobList", 4096, 20000},
    {"Controller", 256, 20000}, {"Clock", 64, 200}};
constexpr unsigned kNativeFuzzSeed = 7;

// A program's standard output; nullopt when it could not run or ended with a
// failure.
std::optional<std::string> ProgramOutput(const std::string& command) {
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) {
    return std::nullopt;
  }
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, output) != nullptr) {
    text += buffer;
  }
  if (pclose(output) != 0) {
    return std::nullopt;
  }
  return text;
}

// The native half runs in the native build's own 32-bit program.
std::optional<Json> NativeReplay(std::uint32_t reports, const std::string& board) {
  const std::string nativeDir = board == vorel::sim::kDefaultBoard ? VOREL_NATIVE_DIR : VOREL_NATIVE_DIR "-" + board;
  const std::filesystem::path program = std::filesystem::path(nativeDir) / "Benchmarks/vorel-native-throughput";
  if (!std::filesystem::exists(program)) {
    return std::nullopt;
  }
  const std::optional<std::string> text = ProgramOutput(program.string() + " " + std::to_string(reports));
  if (!text) {
    return std::nullopt;
  }
  return Json::parse(*text);
}

Json Throughput(std::uint32_t reports, const std::filesystem::path& imageDirectory,
                const vorel::sim::ChosenBoard& board) {
  vorel::sim::RunOptions options;
  options.board = board.name;
  options.layout = board.layout;
  const double emulated = vorel::bench::ReplaySeconds(reports, [&](const auto& scenario) {
    vorel::sim::RunEmulated(scenario, options, imageDirectory);
  });
  const auto figure = [timed = reports - 1](double seconds) {
    const std::optional<double> rate = vorel::bench::ReportsPerSecond(timed, seconds);
    return Json{{"seconds", seconds}, {"reports_per_second", rate ? Json(*rate) : Json(nullptr)}};
  };
  Json result = {{"reports", reports - 1}, {"emulated", figure(emulated)}, {"emulated_to_native", nullptr}};
  if (const auto native = NativeReplay(reports, board.name)) {
    const double seconds = (*native)["seconds"];
    result["native"] = figure(seconds);
    if (!result["native"]["reports_per_second"].is_null() && !result["emulated"]["reports_per_second"].is_null()) {
      result["emulated_to_native"] = seconds / emulated;
    }
  } else {
    result["native"] = nullptr;
  }
  return result;
}

std::vector<std::vector<std::uint8_t>> FuzzInputs() {
  std::uint64_t state = kFuzzInputSeed;
  const auto next = [&state] {  // xorshift64
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<std::vector<std::uint8_t>> inputs(kFuzzInputs);
  for (std::vector<std::uint8_t>& input : inputs) {
    input.resize(2 + next() % (kLongestFuzzInput - 1));
    for (std::uint8_t& byte : input) {
      byte = static_cast<std::uint8_t>(next());
    }
  }
  return inputs;
}

// The fuzz target's own work, without libFuzzer's: each input decoded and run
// on its held board. Every board is booted and held before the clock starts.
Json FuzzThroughput(const vorel::emulator::PlatformImages& images) {
  std::array<std::uint8_t, kFuzzBlockCounters> blocks{};
  vorel::fuzz::HeldImageMachines machines(images, blocks);
  vorel::fuzz::ImageFuzzCase warmUp;
  warmUp.reports.resize(1);
  for (std::size_t board = 0; board < vorel::fuzz::kImageFuzzBoards; board++) {
    warmUp.board = board;
    machines.Run(warmUp);
  }
  blocks.fill(0);
  const std::vector<std::vector<std::uint8_t>> inputs = FuzzInputs();
  std::size_t faults = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const std::vector<std::uint8_t>& input : inputs) {
    faults += machines.Run(vorel::fuzz::DecodeImageFuzzInput(input.data(), input.size())).Faulted() ? 1 : 0;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::size_t reached = 0;
  for (const std::uint8_t counter : blocks) {
    reached += counter != 0 ? 1 : 0;
  }
  return {{"inputs", inputs.size()},   {"seconds", seconds},
          {"executions_per_second", inputs.size() / seconds},
          {"module_blocks_reached", reached}, {"faults", faults}};
}

// libFuzzer's final statistic line "stat::NAME: VALUE".
std::optional<std::uint64_t> FuzzStatistic(const std::string& output, const std::string& name) {
  const std::string key = "stat::" + name + ":";
  const std::size_t at = output.find(key);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  return std::strtoull(output.c_str() + at + key.size(), nullptr, 10);
}

// A figure of libFuzzer's last status line, "#N DONE cov: C ft: F ...", by its
// name ("cov" or "ft").
std::optional<std::uint64_t> FuzzDoneFigure(const std::string& output, const std::string& name) {
  const std::size_t done = output.rfind("DONE ");
  if (done == std::string::npos) {
    return std::nullopt;
  }
  const std::string key = " " + name + ": ";
  const std::size_t at = output.find(key, done);
  if (at == std::string::npos || at > output.find('\n', done)) {
    return std::nullopt;
  }
  return std::strtoull(output.c_str() + at + key.size(), nullptr, 10);
}

// Each native target's executions per second over wall time, libFuzzer's work
// included, with the coverage and features the run ended with; null for a
// target that is not built or did not finish.
Json NativeFuzzThroughput() {
  Json targets = Json::array();
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                        ("vorel-benchmark-corpus-" + std::to_string(::getpid()));
  for (const NativeFuzzTarget& target : kNativeFuzzTargets) {
    const std::string name = target.name;
    const std::filesystem::path program = std::filesystem::path(VOREL_FUZZ_DIR) / "Tests/Fuzz/Native" / (name + "Fuzz");
    Json figure = {{"target", name}, {"runs", target.runs}, {"executions_per_second", nullptr}};
    if (std::filesystem::exists(program)) {
      // libFuzzer adds to its corpus folder: it gets a copy of the seeds.
      std::filesystem::remove_all(scratch);
      std::filesystem::copy(std::filesystem::path(VOREL_SOURCE_ROOT) / "Tests/Fuzz/Native" / name / "seeds", scratch);
      // libFuzzer writes its statistics to standard error.
      const std::string command = fmt::format("{} -seed={} -runs={} -max_len={} -print_final_stats=1 {} 2>&1",
                                              program.string(), kNativeFuzzSeed, target.runs, target.longestInput,
                                              scratch.string());
      const auto start = std::chrono::steady_clock::now();
      const std::optional<std::string> output = ProgramOutput(command);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (output) {
        if (const auto executed = FuzzStatistic(*output, "number_of_executed_units")) {
          figure["executions"] = *executed;
          figure["seconds"] = seconds;
          figure["executions_per_second"] = *executed / seconds;
          const std::optional<std::uint64_t> coverage = FuzzDoneFigure(*output, "cov");
          const std::optional<std::uint64_t> features = FuzzDoneFigure(*output, "ft");
          figure["coverage"] = coverage ? Json(*coverage) : Json(nullptr);
          figure["features"] = features ? Json(*features) : Json(nullptr);
        }
      }
    }
    targets.push_back(figure);
  }
  std::filesystem::remove_all(scratch);
  return targets;
}

void PrintThroughputText(const Json& throughput) {
  const std::uint32_t reports = throughput["reports"].get<std::uint32_t>();
  std::cout << fmt::format("\nreplay of {} typical reports (host time, output not written)\n", reports);
  std::cout << "  emulated " << vorel::bench::ThroughputText(reports, throughput["emulated"]["seconds"].get<double>())
            << "\n";
  if (throughput["native"].is_null()) {
    std::cout << "  native   not measured: the native build's vorel-native-throughput is missing\n";
    return;
  }
  std::cout << "  native   " << vorel::bench::ThroughputText(reports, throughput["native"]["seconds"].get<double>())
            << "\n";
  if (!throughput["emulated_to_native"].is_null()) {
    std::cout << fmt::format("  emulated / native: {:.3f}\n", throughput["emulated_to_native"].get<double>());
  }
}

void PrintFuzzText(const Json& fuzz) {
  if (fuzz.is_null()) {
    std::cout << "\nreal-image fuzz target: not measured, its held boards are the default board's\n";
    return;
  }
  std::cout << fmt::format("\nreal-image fuzz target, {} generated inputs on held boards (host time, no libFuzzer)\n",
                           fuzz["inputs"].get<std::size_t>());
  std::cout << fmt::format("  {:>10.0f} executions/s  ({:.3f} s), {} module blocks reached, {} faults\n",
                           fuzz["executions_per_second"].get<double>(), fuzz["seconds"].get<double>(),
                           fuzz["module_blocks_reached"].get<std::size_t>(), fuzz["faults"].get<std::size_t>());
}

void PrintNativeFuzzText(const Json& targets) {
  std::cout << "\nnative fuzz targets (i386, sanitizers; libFuzzer runs from a copy of the seeds, host time)\n";
  for (const Json& target : targets) {
    if (target["executions_per_second"].is_null()) {
      std::cout << fmt::format("  {:<13} not measured: the fuzz build's program is missing or failed\n",
                               target["target"].get<std::string>());
      continue;
    }
    std::cout << fmt::format("  {:<13} {:>10.0f} executions/s  ({} runs, {:.3f} s), cov {} ft {}\n",
                             target["target"].get<std::string>(), target["executions_per_second"].get<double>(),
                             target["executions"].get<std::uint64_t>(), target["seconds"].get<double>(),
                             target["coverage"].dump(), target["features"].dump());
  }
}

int Usage() {
  std::cerr << "usage: vorel-benchmark [--json] [--counts] [--reports N (2 to 2000)] [--board NAME] [--image-dir DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  bool countsOnly = false;
  std::uint32_t reports = kDefaultReports;
  std::optional<std::filesystem::path> imageDirectory;
  std::string boardName(vorel::sim::kDefaultBoard);
  for (int index = 1; index < argc; index++) {
    const std::string argument = argv[index];
    if (argument == "--json") {
      json = true;
    } else if (argument == "--counts") {
      countsOnly = true;
    } else if (argument == "--reports" && index + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++index], &end, 10);
      if (*end != '\0' || value < 2 || value > kDefaultReports) {
        return Usage();
      }
      reports = static_cast<std::uint32_t>(value);
    } else if (argument == "--image-dir" && index + 1 < argc) {
      imageDirectory = argv[++index];
    } else if (argument == "--board" && index + 1 < argc) {
      boardName = argv[++index];
    } else {
      return Usage();
    }
  }
  try {
    const vorel::sim::ChosenBoard board = vorel::sim::LoadBoard(boardName);
    if (!imageDirectory) {
      imageDirectory = board.name == vorel::sim::kDefaultBoard ? std::string(VOREL_IMAGE_DIR)
                                                               : std::string(VOREL_IMAGE_DIR) + "-" + board.name;
    }
    const auto images = vorel::emulator::PlatformImages::FromDirectory(*imageDirectory);
    Json document = vorel::bench::MeasureCounts(board, *imageDirectory, images);
    if (!countsOnly) {
      document["throughput"] = Throughput(reports, *imageDirectory, board);
      document["image_fuzz"] = board.name == vorel::sim::kDefaultBoard ? FuzzThroughput(images) : Json(nullptr);
      document["native_fuzz"] = NativeFuzzThroughput();
    }
    if (json) {
      std::cout << document.dump(2) << "\n";
      return 0;
    }
    vorel::bench::PrintCountsText(document);
    if (!countsOnly) {
      PrintThroughputText(document["throughput"]);
      PrintFuzzText(document["image_fuzz"]);
      PrintNativeFuzzText(document["native_fuzz"]);
    }
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "vorel-benchmark: " << error.what() << "\n";
    return 3;
  }
}
