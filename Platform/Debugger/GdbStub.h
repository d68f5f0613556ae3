// The emulated IA32 machine as a GDB remote target. It watches every
// instruction: the machine stops before the module's entry, at each software
// breakpoint, after a single step, at the debugger's interrupt and at a guest
// fault (as the matching signal), and while it is stopped the session serves the debugger inside the
// hook, so neither the processor nor virtual time moves. Breakpoints live in
// the stub, not in guest memory, so they stop code already translated and the
// debugger reads the bytes that run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Platform/Debugger/GdbSession.h"
#include "Platform/Debugger/GdbTarget.h"
#include "Platform/Emulator/Ia32Emulator.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::emulator {

// An image the debugger loads symbols for: the debug image of a loaded one.
struct DebuggedImage {
  std::filesystem::path debugImage;
  const LoadedImage* loaded = nullptr;
};

class GdbStub final : public debugger::GdbTarget {
 public:
  // Called once when the session ends before the run does: why, and whether
  // the debugger asked to kill the run (the caller then ends the program).
  using EndHandler = std::function<void(const std::string& reason, bool killed)>;

  // Hooks every instruction of `cpu`, so it is built while the emulator is set
  // up; the first stop is at `firstStop` (the module's entry).
  GdbStub(Ia32Emulator& cpu, const machine::VirtualClock& clock, debugger::GdbConnection& connection,
          std::uint32_t firstStop, std::vector<DebuggedImage> images, EndHandler onEnd);

  // The run is over: the debugger learns its exit status (1 after a fault).
  void Finish(bool faulted);

  debugger::I386RegisterFile ReadRegisters() override;
  void WriteRegisters(const debugger::I386RegisterFile& registers) override;
  bool ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) override;
  bool WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) override;
  bool InsertBreakpoint(std::uint32_t address) override;
  bool RemoveBreakpoint(std::uint32_t address) override;
  std::string LibraryList() override;
  std::string Monitor(const std::string& command) override;

  // "add-symbol-file PATH -o OFFSET" for each image: what a debugger that does
  // not read the library list types instead.
  const std::string& SymbolCommands() const { return symbolCommands_; }

 private:
  void OnInstruction(std::uint32_t address);
  void OnFault(const GuestFault& fault);
  void Stop(const debugger::StopEvent& event);

  Ia32Emulator& cpu_;
  const machine::VirtualClock& clock_;
  debugger::GdbSession session_;
  std::uint32_t firstStop_;
  std::vector<DebuggedImage> images_;
  EndHandler onEnd_;
  std::string libraryList_;
  std::string symbolCommands_;
  std::unordered_set<std::uint32_t> breakpoints_;
  bool started_ = false;
  bool stepping_ = false;
  bool faulted_ = false;
  std::uint32_t sinceInterruptCheck_ = 0;
  // The faulting instruction while stopped at a fault: Unicorn's EIP is not
  // exact inside a memory hook.
  std::optional<std::uint32_t> faultAddress_;
};

// The debugger's signal for a guest fault.
debugger::GdbSignal SignalFor(const GuestFault& fault);

}  // namespace vorel::emulator
