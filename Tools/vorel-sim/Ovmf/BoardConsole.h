// What the QEMU board's PEIM wrote to the debug console, read back: the router
// registration, then for each replayed report its records, the reporter's
// payload address and what the worker returned, and the order in which the
// records and the result came. The line format is
// Platform/QemuBoardPeim/BoardLines.h; other lines (the firmware's own) are
// passed over, and so is everything after the board's last line (the firmware
// boots on) and a last line not yet ended (QEMU writes a byte at a time).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

struct ReplayedOnBoard {
  std::optional<std::uint32_t> address;
  std::optional<std::uint32_t> result;
  std::vector<LoggedRecord> records;
  // The records and the result in the order their lines came; QEMU keeps no
  // virtual time, so none has a time.
  std::vector<StageEvent> events;
};

struct BoardConsole {
  std::optional<std::uint32_t> routerStatus;
  // The clock before the module started, once it had, and after the replay.
  std::optional<ClockRegisters> clockBefore;
  std::optional<ClockRegisters> clockAfter;
  std::optional<ClockRegisters> clockEnd;
  // Records logged before the first replayed report (a status code of the firmware's own).
  std::vector<LoggedRecord> recordsBeforeReplay;
  std::vector<ReplayedOnBoard> reports;
  // "replayed", "no-file" or "bad-file" with its number, once the replay has ended.
  std::optional<std::string> replayEnd;
  std::uint32_t replayEndValue = 0;
};

// A line that starts with a board prefix but is not well formed is a RunnerError.
BoardConsole ReadBoardConsole(const std::string& text);

}  // namespace vorel::sim
