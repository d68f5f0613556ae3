// What runs a scenario: the emulated runner (the real images in the IA32
// emulator) in vorel-sim, the native runner (the module linked into a 32-bit
// process) in vorel-sim-native. Both give the same SimulationResult for the same
// scenario.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "Platform/ImageFormat/ImageSource.h"
#include "Platform/Machine/BoardLayout.h"
#include "Platform/Machine/VirtualClock.h"
#include "Tools/vorel-sim/Scenario.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

// Both runners give up a call into the module (the start-up, each report) once
// it has used this much virtual time, so they agree on what is a runaway.
inline constexpr machine::Picoseconds kCallVirtualTimeBound = machine::kPicosecondsPerSecond;

// Which machine runs the scenario: the modelled PC (emulated or native), or
// QEMU's PC under its 32-bit OVMF firmware (vorel-sim only).
enum class Machine { kModelled, kOvmf };

struct RunOptions {
  // The board to boot (Boards/<board>/), and where it puts the devices.
  std::string board = "default";
  machine::BoardLayout layout;
  Machine machine = Machine::kModelled;
  // Keep every port and window access with its virtual time.
  bool traceIo = false;
  // Count the module's instructions by function in each stage (emulated runs).
  bool profile = false;
  // Which file the emulated runner takes the module from: its PE32 image, or
  // the image section of its firmware file, as a PEI Foundation would.
  emulator::ImageSource imageFrom = emulator::ImageSource::kEfi;
  // Serve a GDB remote session on "[HOST:]PORT" (the emulated runner only).
  std::optional<std::string> gdbAddress;
  // Write the module's line coverage of the run there, in lcov format (the
  // emulated runner only).
  std::optional<std::filesystem::path> coverageFile;
};

using Runner = std::function<SimulationResult(const Scenario&, const RunOptions&)>;

// The runner could not run at all (an image missing, the emulator refusing);
// not a fault of the module, which is reported in the result.
class RunnerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An option the runner cannot take as given: a command-line error, nothing is run.
class RunnerUsageError : public RunnerError {
 public:
  using RunnerError::RunnerError;
};

}  // namespace vorel::sim
