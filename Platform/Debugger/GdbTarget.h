// What a GDB remote session needs from the machine it debugs. The session runs
// while the machine is stopped: it reads and changes the machine through this
// interface, then tells the machine how to go on (ResumeAction).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Platform/Debugger/I386Registers.h"

namespace vorel::debugger {

// Signal numbers of the remote protocol (the debugger's own numbering).
enum class GdbSignal : std::uint8_t {
  kNone = 0,
  kInterrupt = 2,
  kIllegalInstruction = 4,
  kTrap = 5,
  kAbort = 6,
  kFloatingPoint = 8,
  kKill = 9,
  kSegmentationFault = 11,
  kCpuTimeLimit = 24,
};

enum class StopKind {
  kStarted,     // before the first instruction
  kBreakpoint,  // at a software breakpoint, before its instruction ran
  kStep,        // one instruction done
  kSignal,      // the machine stopped itself (a fault, the dead loop): `signal`
  kExited,      // the run is over: `exitCode`
};

struct StopEvent {
  StopKind kind = StopKind::kStarted;
  GdbSignal signal = GdbSignal::kTrap;
  std::uint8_t exitCode = 0;
};

enum class ResumeAction {
  kContinue,  // run to the next breakpoint or stop
  kStep,      // run one instruction
  kDetach,    // run to the end with no more stops
  kKill,      // end the run here
};

class GdbTarget {
 public:
  virtual ~GdbTarget() = default;

  virtual I386RegisterFile ReadRegisters() = 0;
  virtual void WriteRegisters(const I386RegisterFile& registers) = 0;
  // False when any byte of the range is not mapped.
  virtual bool ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) = 0;
  virtual bool WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) = 0;
  // Breakpoints stop the machine before the instruction at `address` runs,
  // without changing guest memory.
  virtual bool InsertBreakpoint(std::uint32_t address) = 0;
  virtual bool RemoveBreakpoint(std::uint32_t address) = 0;
  // The images the machine runs, as a GDB library list (qXfer:libraries),
  // so the debugger loads their symbols at the right addresses.
  virtual std::string LibraryList() = 0;
  // Text for the debugger's "monitor" command.
  virtual std::string Monitor(const std::string& command) = 0;
};

}  // namespace vorel::debugger
