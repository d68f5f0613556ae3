// Fuzz target of the management controller's settings: any settings bytes (the
// print-level selector at 0x275 and the 32-bit level at 0x427 among them), every
// window mode, and reads of a byte and of a 32-bit value at any offset, then the
// print level. Each read gives the settings' bytes whichever way it went, ends
// within its bound and leaves 0xCF8, the super-I/O index, the logical device,
// the page and the interrupt flag as it found them; the probe pattern is left at
// window offset 0x2D exactly when the window passed the probe.
#include <cstddef>
#include <cstdint>

#include "Hardware/ManagementController.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/NvMmioLib.h"
#include "Tests/Fuzz/Native/Support/FuzzInput.h"
#include "Tests/Fuzz/Native/Support/FuzzPlatform.h"

namespace {

using vorel::fuzz::FuzzInput;
using vorel::fuzz::Require;
using Window = vorel::machine::ManagementControllerConfiguration::Window;

constexpr std::uint32_t kPrintLevelSelectionOffset = 0x275;
constexpr std::uint32_t kPrintLevelCustomOffset = 0x427;
constexpr std::size_t kMostSettings = 48;
constexpr std::size_t kReads = 4;

// The print level each selector byte names; 9 takes the 32-bit setting.
std::uint32_t PrintLevelFor(const vorel::machine::ManagementController& controller) {
  switch (controller.Setting(kPrintLevelSelectionOffset)) {
    case 1:
      return 0x80000000u;
    case 2:
      return 0x80000046u;
    case 3:
      return 0x80004046u;
    case 9:
      return controller.Setting32(kPrintLevelCustomOffset);
    case 10:
      return 0x804041CEu;
    default:
      return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  vorel::machine::BoardConfiguration configuration;
  const Window window = static_cast<Window>(input.Take<std::uint8_t>() % 4);
  configuration.managementController.window = window;
  const std::size_t settings = input.Take<std::uint8_t>() % kMostSettings;
  for (std::size_t index = 0; index < settings; index++) {
    const std::uint16_t offset = input.Take<std::uint16_t>();
    configuration.managementController.settings.emplace_back(offset, input.Take<std::uint8_t>());
  }
  configuration.managementController.settings.emplace_back(kPrintLevelSelectionOffset, input.Take<std::uint8_t>());
  vorel::fuzz::AddSetting32(configuration.managementController, kPrintLevelCustomOffset, input.Take<std::uint32_t>());
  vorel::fuzz::FuzzPlatform platform(configuration);
  vorel::machine::ManagementController& controller = platform.board.managementController;
  const std::uint32_t probeBefore = controller.Setting32(MC_WINDOW_PROBE_OFFSET);
  platform.SetSelectors(vorel::fuzz::TakeSelectors(input));

  for (std::size_t read = 0; read < kReads && input.Left() != 0; read++) {
    const std::uint16_t offset = input.Take<std::uint16_t>();
    const std::uint8_t byte = static_cast<std::uint8_t>(platform.Call("NvRead8", vorel::fuzz::kCallBound, [&] {
      return static_cast<std::uint32_t>(NvRead8(offset));
    }));
    Require(byte == controller.Setting(offset), "NvRead8 gives the settings byte");
    const std::uint32_t value = platform.Call("NvRead32", vorel::fuzz::kCallBound, [&] {
      return static_cast<std::uint32_t>(NvRead32(offset));
    });
    Require(value == controller.Setting32(offset), "NvRead32 gives the four settings bytes from the offset up");
  }
  const std::uint32_t level = platform.Call("ReadDebugPrintLevel", vorel::fuzz::kCallBound, [] {
    return static_cast<std::uint32_t>(ReadDebugPrintLevel());
  });
  Require(level == PrintLevelFor(controller), "the print level is the one the selector byte names");

  const std::uint32_t probe = controller.Setting32(MC_WINDOW_PROBE_OFFSET);
  if (window == Window::kUsable) {
    Require(probe == MC_WINDOW_PROBE_PATTERN, "a read through the window leaves the probe pattern");
  } else {
    Require(probe == probeBefore, "without a usable window nothing is written to the settings");
  }
  return 0;
}
