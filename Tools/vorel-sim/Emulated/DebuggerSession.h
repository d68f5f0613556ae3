// vorel-sim --gdb: listens where asked, says so (and the symbol commands) on
// standard error, waits for the debugger and lets it drive the emulated run.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Debugger/GdbConnection.h"
#include "Platform/Emulator/EmulatedPlatform.h"
#include "Platform/Debugger/GdbStub.h"

namespace vorel::sim {

class DebuggerSession {
 public:
  // Returns once a debugger has connected; the platform must not have run yet.
  // A wrong address is a RunnerUsageError, one that cannot be bound a RunnerError.
  DebuggerSession(const std::string& address, emulator::EmulatedPlatform& platform, const machine::VirtualClock& clock,
                  const std::filesystem::path& imageDirectory);
  ~DebuggerSession();

  // The run is over: tells the debugger and ends the session.
  void Finish(bool faulted);

 private:
  std::unique_ptr<debugger::GdbConnection> connection_;
  std::unique_ptr<emulator::GdbStub> stub_;
};

}  // namespace vorel::sim
