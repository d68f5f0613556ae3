/*
 * Turns the fuzzer's bytes into a case of a board number, a print level and reports, and runs that
 * case on an emulated machine kept between inputs. Decoding reduces every choice to its valid
 * range, so a case always names one of the 16 boards. Run looks the board up, boots it on first
 * use through Held and then only replays on it. Held machines refer to the images and counters
 * they are given, so both must outlive them.
 */
#include "Tests/Fuzz/Image/ImageFuzzCase.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "Hardware/ManagementController.h"
#include "Hardware/CmosExtendedBank.h"
#include "Tests/Fuzz/Native/Support/FuzzInput.h"
#include "Tools/vorel-sim/Runner.h"

namespace vorel::fuzz {

namespace {

using Window = machine::ManagementControllerConfiguration::Window;

constexpr std::size_t kModuleImageIndex = 1;  // the firmware is loaded first
// A length byte is reduced modulo 65, so payloads run from 0 to 64 bytes.
constexpr std::size_t kMostPayload = 64;
// Never the dead loop.
constexpr std::uint8_t kAssertActions[] = {CMOS_ASSERT_ACTION_RETURN, CMOS_ASSERT_ACTION_BREAKPOINT};
constexpr std::size_t kWindowModes = 4;
constexpr std::uint8_t kClockNotValidBit = 4;
constexpr unsigned kAssertActionShift = 3;
constexpr std::uint8_t kTableValueChoice = 1;     // clear: a value of the table
constexpr std::uint8_t kNoPayloadAddressChoice = 0x80;
constexpr std::uint32_t kTableValues[] = {0x801000B1, 0x801000B2, 0x801000C1, 0x801000AD, 0x801000A0, 0x801000CD};
// A stage that touches no device gets this many instructions before it is a
// runaway; a typical report takes about 1,600.
constexpr std::uint64_t kStageInstructions = 10000000;

// The random Value is consumed even when a table value replaces it, so later fields keep their
// place in the input.
rendering::ReportRequest TakeReport(FuzzInput& input) {
  rendering::ReportRequest report;
  const std::uint8_t choice = input.Take<std::uint8_t>();
  report.Value = input.Take<std::uint32_t>();
  if ((choice & kTableValueChoice) == 0) {
    // A choice of 0x06 has bit 0 clear and gives index 3, so Value is 0x801000AD.
    report.Value = kTableValues[(choice >> 1) % std::size(kTableValues)];
  }
  report.Type = input.Take<std::uint32_t>();
  report.Size = input.Take<std::uint16_t>();
  report.DataType = input.Take<std::uint8_t>();
  if ((choice & kNoPayloadAddressChoice) != 0) {
    report.Placement = EVENT_REPORTER_ADDRESS_AS_GIVEN;
    report.DataAddress = 0;
  } else {
    // Size was taken separately and may disagree with the payload's real length. A length byte of
    // 200 asks for 5 bytes.
    report.payload = input.TakeBytes(input.Take<std::uint8_t>() % (kMostPayload + 1));
  }
  return report;
}

// The environment variable wins, even when images lie beside the program; the folder it names is
// not checked here.
std::filesystem::path ImageFolder() {
  if (const char* folder = std::getenv("VOREL_IMAGE_DIR")) {
    return folder;
  }
  const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  if (std::filesystem::exists(beside / (std::string(emulator::PlatformImages::kModuleName) + ".efi"))) {
    return beside;
  }
  return VOREL_IMAGE_DIR;
}

}  // namespace

ImageFuzzCase DecodeImageFuzzInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  ImageFuzzCase fuzzCase;
  fuzzCase.board = input.Take<std::uint8_t>() % kImageFuzzBoards;
  fuzzCase.printLevelSelection = input.Take<std::uint8_t>();
  // Left is tested only between reports, so the last report may start with fewer bytes than its
  // fields take.
  while (fuzzCase.reports.size() < kImageFuzzMostReports && input.Left() != 0) {
    fuzzCase.reports.push_back(TakeReport(input));
  }
  return fuzzCase;
}

// Bits 0 and 1 pick the window, bit 2 an invalid clock, bit 3 the assertion action. Board 13 has
// window mode 1, an invalid clock and the breakpoint action.
machine::BoardConfiguration ImageFuzzBoard(std::size_t board) {
  machine::BoardConfiguration configuration;
  configuration.managementController.window = static_cast<Window>(board % kWindowModes);
  configuration.realTimeClock.timeValid = (board & kClockNotValidBit) == 0;
  configuration.assertAction = kAssertActions[(board >> kAssertActionShift) & 1];
  configuration.managementController.settings = {{MC_SETTING_PRINT_LEVEL_SELECTION, MC_PRINT_LEVEL_SELECT_ALL}};
  return configuration;
}

const emulator::PlatformImages& ImageFuzzImages() {
  static const emulator::PlatformImages images = emulator::PlatformImages::FromDirectory(ImageFolder());
  return images;
}

// The board is declared before the platform because members are built in that order and the
// platform is constructed from the board.
struct HeldImageMachines::Held {
  Held(std::size_t number, const emulator::PlatformImages& images, std::span<std::uint8_t> counters)
      : board(ImageFuzzBoard(number)), platform(board, images, Options()) {
    // Counting is set up before the boot, so blocks that run during start-up count too.
    platform.Processor().CountBlocksOf(kModuleImageIndex, counters);
    platform.BootAndHold(kImageFuzzMostReports);
  }

  static emulator::PlatformOptions Options() {
    emulator::PlatformOptions options;
    options.stageVirtualTime = sim::kCallVirtualTimeBound;
    options.stageInstructions = kStageInstructions;
    // Four stages' worth, 40,000,000 instructions: the two reports and two stages more.
    options.instructionBudget = kStageInstructions * (kImageFuzzMostReports + 2);
    options.moduleProfile = false;
    return options;
  }

  machine::Board board;
  emulator::EmulatedPlatform platform;
};

HeldImageMachines::HeldImageMachines(const emulator::PlatformImages& images, std::span<std::uint8_t> blockCounters)
    : images_(images), blockCounters_(blockCounters) {}

// Defined here because destroying the unique_ptr array needs the complete Held type.
HeldImageMachines::~HeldImageMachines() = default;

// A number of 16 or more makes at() throw.
HeldImageMachines::Held& HeldImageMachines::BoardFor(std::size_t board) {
  std::unique_ptr<Held>& held = boards_.at(board);
  if (!held) {
    held = std::make_unique<Held>(board, images_, blockCounters_);
  }
  return *held;
}

emulator::PlatformRun HeldImageMachines::Run(const ImageFuzzCase& fuzzCase) {
  if (fuzzCase.reports.empty()) {
    return {};
  }
  const std::uint8_t selection = fuzzCase.printLevelSelection;
  // The print level is set from the callback, since a setting made before the rewind would not
  // belong to the replayed state.
  return BoardFor(fuzzCase.board).platform.Replay(fuzzCase.reports, [selection](machine::Board& board) {
    board.managementController.SetSetting(MC_SETTING_PRINT_LEVEL_SELECTION, selection);
  });
}

}  // namespace vorel::fuzz
