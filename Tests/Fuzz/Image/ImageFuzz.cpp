// Fuzz target of the real image under emulation: VorelEventWorkerPei.efi boots
// on the emulated board (a window mode, a print level, a clock validity and an
// assertion action from the input) and replays up to four reports built from the
// input (any value, type, data type, size and payload, or no payload address).
// The module's instructions by function feed libFuzzer's extra counters; a guest
// fault of any kind (an unmapped access, an undefined instruction, a stage that
// outlasts its virtual-time bound) is a crash that names its symbol and offset.
// The images come from the folder beside the program, or VOREL_IMAGE_DIR.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Platform/Emulator/EmulatedPlatform.h"
#include "Tests/Fuzz/Native/Support/FuzzInput.h"

namespace {

using Window = vorel::machine::ManagementControllerConfiguration::Window;

constexpr std::size_t kModuleImageIndex = 1;  // the firmware is loaded first
constexpr std::size_t kCoverageCounters = 1024;
constexpr std::size_t kMostReports = 4;
constexpr std::size_t kMostPayload = 64;
constexpr std::uint32_t kPrintLevelSelectionOffset = 0x275;
constexpr std::uint8_t kAssertActions[] = {0, 2};
constexpr std::uint32_t kTableValues[] = {0x801000B1, 0x801000B2, 0x801000C1, 0x801000AD, 0x801000A0, 0x801000CD};

// libFuzzer reads these after every input, as it reads its own counters.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t moduleCoverage[kCoverageCounters];

std::filesystem::path ImageFolder() {
  if (const char* folder = std::getenv("VOREL_IMAGE_DIR")) {
    return folder;
  }
  const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  if (std::filesystem::exists(beside / "VorelEventWorkerPei.efi")) {
    return beside;
  }
  return VOREL_IMAGE_DIR;
}

const vorel::emulator::PlatformImages& Images() {
  static const vorel::emulator::PlatformImages images = vorel::emulator::PlatformImages::FromDirectory(ImageFolder());
  return images;
}

vorel::emulator::PlatformReport TakeReport(vorel::fuzz::FuzzInput& input) {
  vorel::emulator::PlatformReport report;
  const std::uint8_t choice = input.Take<std::uint8_t>();
  report.value = input.Take<std::uint32_t>();
  if ((choice & 1) == 0) {
    report.value = kTableValues[(choice >> 1) % std::size(kTableValues)];
  }
  report.type = input.Take<std::uint32_t>();
  report.size = input.Take<std::uint16_t>();
  report.dataType = input.Take<std::uint8_t>();
  if ((choice & 0x80) != 0) {
    report.placement = vorel::emulator::PayloadPlacement::kAddressAsGiven;
    report.dataAddress = 0;
  } else {
    report.payload = input.TakeBytes(input.Take<std::uint8_t>() % (kMostPayload + 1));
  }
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorel::fuzz::FuzzInput input(data, size);
  vorel::machine::BoardConfiguration configuration;
  const std::uint8_t choice = input.Take<std::uint8_t>();
  configuration.managementController.window = static_cast<Window>(choice % 4);
  configuration.realTimeClock.timeValid = (choice & 4) == 0;
  configuration.assertAction = kAssertActions[(choice >> 3) & 1];
  configuration.managementController.settings = {{kPrintLevelSelectionOffset, input.Take<std::uint8_t>()}};
  std::vector<vorel::emulator::PlatformReport> reports;
  while (reports.size() < kMostReports && input.Left() != 0) {
    reports.push_back(TakeReport(input));
  }

  vorel::machine::Board board(configuration);
  vorel::emulator::EmulatedPlatform platform(board, Images(), vorel::emulator::PlatformOptions{});
  const vorel::emulator::PlatformRun run = platform.Run(reports);
  const std::vector<std::uint64_t>& byFunction = platform.Processor().InstructionsBySymbol(kModuleImageIndex);
  for (std::size_t function = 0; function < byFunction.size(); function++) {
    const std::uint64_t count = byFunction[function];
    moduleCoverage[function % kCoverageCounters] = static_cast<std::uint8_t>(count > 255 ? 255 : count);
  }
  if (run.Faulted()) {
    std::fprintf(stderr, "guest fault: %s\n", run.fault->Describe().c_str());
    __builtin_trap();
  }
  return 0;
}
