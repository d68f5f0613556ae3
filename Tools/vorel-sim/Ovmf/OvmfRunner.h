// The ovmf machine: a scenario's reports run on QEMU's q35 PC under Debian's
// 32-bit OVMF, the real PEI Foundation dispatching the module's firmware file
// (built for the qemu board) beside the QEMU board's PEIM, which replays the
// reports and writes the records to the debug console. Parts of a scenario that
// describe hardware QEMU does not model are refused before anything runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

// The board whose devices QEMU's q35 has: the only one the ovmf machine runs.
inline constexpr const char* kOvmfBoard = "qemu";

struct OvmfMachine {
  // The qemu board's images: VorelEventWorkerPei.ffs and VorelQemuBoardPeim.ffs.
  std::filesystem::path boardImages;
  std::filesystem::path firmwareCode = "/usr/share/OVMF/OVMF32_CODE_4M.secboot.fd";
  std::filesystem::path firmwareVariables = "/usr/share/OVMF/OVMF32_VARS_4M.fd";
  std::string qemu = "qemu-system-i386";
  std::chrono::milliseconds bound{std::chrono::seconds(60)};
};

// What of the scenario QEMU's machine cannot present, said for the user; nothing when all of it can be.
std::optional<std::string> PartQemuLacks(const Scenario& scenario);

// A RunnerUsageError for a part QEMU lacks or an option the machine has not
// (--trace-io, --profile, --gdb, --coverage, --image-from, a --board other
// than qemu); a RunnerError when
// the firmware cannot be patched or QEMU cannot run.
SimulationResult RunOnOvmf(const Scenario& scenario, const RunOptions& options, const OvmfMachine& machine);

}  // namespace vorel::sim
