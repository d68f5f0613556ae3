// What a run of a scenario produced, in the terms the output shows: the start-up,
// then each report replayed with what the event log received and what the module
// printed and asserted, the clock at the end, and the fault that stopped the run,
// if one did. Both runners (emulated and native) fill it, and the text and JSON
// writers read only this.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Rendering/FirmwareLogs.h"
#include "Platform/Rendering/FunctionInstructions.h"

namespace vorel::sim {

using rendering::AssertionText;
using rendering::Diagnostics;
using rendering::FunctionInstructions;
using rendering::LoggedRecord;
using rendering::Message;

// Clock registers 0x00..0x0D and the century register 0x32, as they stand.
struct ClockRegisters {
  static constexpr std::size_t kTimeAndControlCount = 0x0E;
  std::array<std::uint8_t, kTimeAndControlCount> timeAndControl{};
  std::uint8_t century = 0;

  bool operator==(const ClockRegisters&) const = default;
};

// The selectors and the one setting the module changes on its way to the
// registers it uses, as it leaves them.
struct MachineState {
  // The clock's index port: bit 7 kept, the last clock register used.
  std::uint8_t clockIndex = 0;
  std::uint8_t extendedBankIndex = 0;
  // The PCI configuration address register (0xCF8).
  std::uint32_t pciAddress = 0;
  // The super-I/O index port, selected logical device and settings page.
  std::uint8_t superIoIndex = 0;
  std::uint8_t logicalDevice = 0;
  std::uint16_t settingsPage = 0;
  // Settings bytes 0x2D..0x30, where a read through the window leaves its probe.
  std::array<std::uint8_t, 4> probeLocation{};

  bool operator==(const MachineState&) const = default;
};

// One port or settings-window access, at its virtual time.
struct IoAccess {
  std::uint64_t picoseconds = 0;
  // "port" or "window".
  std::string space;
  std::uint32_t address = 0;
  std::uint8_t width = 0;
  bool write = false;
  std::uint32_t value = 0;
  // The port's name on the board ("clock index", ...), empty for one it does not name.
  std::string target;
};

// One thing that happened in a stage, at its virtual time: its n-th message,
// assertion or record (n from 0, in the stage's own list of them), or its result
// (what PeimEntryPoint or the worker returned), which ends a stage that returned.
struct StageEvent {
  enum class Kind { kMessage, kAssertion, kRecord, kResult };
  Kind kind = Kind::kResult;
  std::size_t index = 0;
  // Empty on a machine that keeps no virtual time (QEMU): the order alone is known there.
  std::optional<std::uint64_t> picoseconds;

  bool operator==(const StageEvent&) const = default;
};

struct StartResult {
  // What PeimEntryPoint returned; empty when the start-up did not return.
  std::optional<std::uint32_t> status;
  // Whether the handler accepted the worker.
  bool registered = false;
  ClockRegisters clockBefore;
  ClockRegisters clockAfter;
  Diagnostics diagnostics;
  // The messages, assertions and the result, in the order they happened.
  std::vector<StageEvent> events;
  // The start-up's port and window accesses, when they were asked for.
  std::vector<IoAccess> io;
  // With --profile: the module's instructions by function, most first.
  std::vector<FunctionInstructions> profile;
};

struct ReportResult {
  // Which [[report]] of the scenario (from 1) and which of its repetitions (from 1).
  std::uint32_t report = 0;
  std::uint32_t repetition = 0;
  std::uint32_t repetitions = 0;
  std::uint32_t value = 0;
  std::uint32_t type = 0;
  std::uint8_t dataType = 0;
  std::uint16_t size = 0;
  std::uint64_t address = 0;
  // What the worker returned; empty when it did not return (a fault) or was
  // never called (no worker registered).
  std::optional<std::uint32_t> result;
  std::vector<LoggedRecord> records;
  Diagnostics diagnostics;
  // The records, messages, assertions and the result, in the order they happened.
  std::vector<StageEvent> events;
  // The report's port and window accesses, when they were asked for.
  std::vector<IoAccess> io;
  // With --profile: the module's instructions by function, most first.
  std::vector<FunctionInstructions> profile;
};

// Why a run stopped before its end, and where.
struct Fault {
  // "dead-loop", "unmapped-access", "runaway", "undefined-instruction", ...
  std::string kind;
  std::string description;
  std::string image;
  std::string symbol;
  std::uint32_t offset = 0;
  std::uint32_t address = 0;
  std::string instruction;
  // "file:line" of the instruction, from the image's debug image when it is there.
  std::optional<std::string> source;
  // Registers at the fault, by name ("eax", "eip", ...).
  std::vector<std::pair<std::string, std::uint32_t>> registers;
  // The assertion the module reported last before the fault, when it asserted.
  std::optional<AssertionText> assertion;
};

struct SimulationResult {
  // "emulated", "native" or "ovmf".
  std::string runner;
  std::string scenario;
  StartResult start;
  std::vector<ReportResult> reports;
  ClockRegisters clockAtEnd;
  // Absent where the machine cannot be read back (QEMU under a real firmware).
  std::optional<MachineState> machineAtEnd;
  std::optional<Fault> fault;
  std::uint64_t breakpoints = 0;
  // Deepest use of the module's stack in bytes, where the runner measures it.
  std::optional<std::uint32_t> stackDepth;
  // Whether the accesses of each stage were kept (--trace-io).
  bool ioTraced = false;

  bool Faulted() const { return fault.has_value(); }
};

// A fault ends the run in the last call made (the start-up, or the last report):
// the assertion that call reported last, if any, is the one the fault followed.
inline void AttachLastAssertionToFault(SimulationResult& result) {
  if (result.fault) {
    result.fault->assertion =
        rendering::LastAssertion(result.reports.empty() ? result.start.diagnostics : result.reports.back().diagnostics);
  }
}

}  // namespace vorel::sim
