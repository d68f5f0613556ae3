// Measures the two images and a typical boot on the emulated machine: the size
// of each image, and for the start-up and each report the deepest stack use, the
// instructions executed, the port accesses and the virtual time they took.
//
//   vorel-boot-measurement [IMAGE_DIR]    (default: the build's image folder)
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Emulator/EmulatedPlatform.h"

namespace {

using vorel::emulator::PlatformReport;

constexpr std::uint32_t kProgressCode = 0x00000001;

PlatformReport Sized(std::uint32_t value, std::vector<std::uint8_t> payload) {
  PlatformReport report;
  report.type = kProgressCode;
  report.value = value;
  report.size = static_cast<std::uint16_t>(payload.size());
  report.dataType = 3;
  report.payload = std::move(payload);
  return report;
}

PlatformReport Text(std::uint32_t value, const std::string& text) {
  PlatformReport report = Sized(value, std::vector<std::uint8_t>(text.begin(), text.end()));
  report.payload.push_back(0);
  report.dataType = 9;
  return report;
}

// The typical event, its repetition, a text event, and a payload too large for
// a record (cut, with an error message reported from inside the worker).
std::vector<PlatformReport> TypicalReports() {
  return {
      Sized(0x801000B1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
      Sized(0x801000B1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
      Text(0x801000C1, "CPU0 thermal trip"),
      Sized(0x801000B2, std::vector<std::uint8_t>(300, 0x5A)),
  };
}

void PrintImage(const vorel::emulator::ImageFiles& files, const std::filesystem::path& directory) {
  const auto path = directory / files.image.Name();
  std::printf("%-26s file %6ju bytes, in memory %6u bytes:", files.image.Name().c_str(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(path)), files.image.SizeOfImage());
  for (const auto& section : files.image.Sections()) {
    std::printf(" %s %u", section.name.c_str(), section.virtualSize);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::filesystem::path directory = argc > 1 ? argv[1] : VOREL_IMAGE_DIR;
    const auto images = vorel::emulator::PlatformImages::FromDirectory(directory);
    PrintImage(images.module, directory);
    PrintImage(images.firmware, directory);

    vorel::machine::BoardConfiguration configuration;
    configuration.managementController.settings = {{0x275, 2}};  // error and informational messages
    vorel::machine::Board board(configuration);
    const auto reports = TypicalReports();
    const auto run = vorel::emulator::RunPlatform(board, images, {}, reports);
    if (run.Faulted()) {
      std::fprintf(stderr, "%s", run.fault->Describe().c_str());
      return 1;
    }

    std::vector<vorel::machine::PortAccess> accesses = board.bus.Accesses();
    std::printf("\n%-34s %12s %13s %13s\n", "stage", "stack bytes", "instructions", "in module");
    std::printf("%-34s %12u %13llu %13llu\n", "start-up", run.start.stackDepth,
                static_cast<unsigned long long>(run.start.instructions),
                static_cast<unsigned long long>(run.start.moduleInstructions));
    for (std::size_t index = 0; index < run.reports.size(); index++) {
      char name[64];
      std::snprintf(name, sizeof name, "report %zu (0x%08X, %zu bytes)", index + 1, reports[index].value,
                    reports[index].payload.size());
      std::printf("%-34s %12u %13llu %13llu\n", name, run.reports[index].stackDepth,
                  static_cast<unsigned long long>(run.reports[index].instructions),
                  static_cast<unsigned long long>(run.reports[index].moduleInstructions));
    }
    std::printf("\ndeepest stack use of the run: %u bytes\n", run.deepestStack);
    std::printf("instructions: %llu, port accesses: %zu, window accesses: %zu, TSC reads: %llu, pauses: %llu\n",
                static_cast<unsigned long long>(run.counters.instructions), accesses.size(), run.windowAccesses.size(),
                static_cast<unsigned long long>(run.counters.tscReads),
                static_cast<unsigned long long>(run.counters.pauses));
    std::printf("virtual time: %.3f ms\n", static_cast<double>(board.clock.Now()) / 1e9);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vorel-boot-measurement: %s\n", error.what());
    return 1;
  }
}
