// What the QEMU board's PEIM wrote to the debug console, read back: the router
// registration, then for each replayed report its records, the module's
// diagnostics records, the reporter's payload address and what the worker
// returned, and the order in which the records, diagnostics and result came. The line format is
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

// What came on the console in one stage.
struct ConsoleStage {
  std::vector<LoggedRecord> records;
  // Debug message and assertion records, of the diagnostic log's kinds.
  std::vector<LoggedRecord> diagnostics;
  // The records, the diagnostics (the n-th message or assertion among them) and
  // the result in the order their lines came; QEMU keeps no virtual time, so
  // none has a time.
  std::vector<StageEvent> events;
};

struct ReplayedOnBoard : ConsoleStage {
  std::optional<std::uint32_t> address;
  std::optional<std::uint32_t> result;
};

struct BoardConsole {
  std::optional<std::uint32_t> routerStatus;
  // The clock before the module started, once it had, and after the replay.
  std::optional<ClockRegisters> clockBefore;
  std::optional<ClockRegisters> clockAfter;
  std::optional<ClockRegisters> clockEnd;
  // Before the first replayed report: the module's start-up diagnostics, and
  // records logged for a status code of the firmware's own.
  ConsoleStage beforeReplay;
  std::vector<ReplayedOnBoard> reports;
  // "replayed", "no-file" or "bad-file" with its number, once the replay has ended.
  std::optional<std::string> replayEnd;
  std::uint32_t replayEndValue = 0;
};

// A line that starts with a board prefix but is not well formed is a RunnerError.
BoardConsole ReadBoardConsole(const std::string& text);

}  // namespace vorel::sim
