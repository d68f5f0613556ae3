/*
 * Waits for one debugger to connect over TCP and hands the emulated processor to a stub that talks
 * to it. The constructor blocks in Accept, so it has to run after the images are loaded and before
 * the platform runs; Finish comes once the run has ended. Messages go to standard error, which
 * leaves standard output alone.
 */
#include "Tools/vorel-sim/Emulated/DebuggerSession.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "Platform/Debugger/GdbTcpServer.h"
#include "Platform/Emulator/SourceLocator.h"
#include "Tools/vorel-sim/CommandLine.h"
#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

namespace {

constexpr const char* kPrefix = "vorel-sim: gdb: ";

// The debug images beside the loaded ones, where the build wrote them.
std::vector<emulator::DebuggedImage> DebuggedImages(const emulator::Ia32Emulator& cpu,
                                                    const std::filesystem::path& imageDirectory) {
  std::vector<emulator::DebuggedImage> images;
  for (const emulator::LoadedImage& image : cpu.Images()) {
    std::string problem;
    if (emulator::MatchingDebugImage(imageDirectory, image.name, problem)) {
      // The entry holds a pointer to the emulator's own image record, not a copy of it. An image
      // without a matching debug image is only noted and left out, so debugging goes on with fewer
      // symbols.
      images.push_back({std::filesystem::absolute(emulator::DebugImagePath(imageDirectory, image.name)), &image});
    } else {
      std::cerr << kPrefix << "no symbols for " << image.name << ": "
                << (problem.empty() ? "no debug image beside it" : problem) << "\n";
    }
  }
  return images;
}

std::uint32_t ModuleEntry(const emulator::Ia32Emulator& cpu) {
  const std::string moduleFile = std::string(emulator::PlatformImages::kModuleName) + ".efi";
  for (const emulator::LoadedImage& image : cpu.Images()) {
    if (image.name == moduleFile) {
      return image.entry;
    }
  }
  throw RunnerError("the module image is not loaded");
}

}  // namespace

DebuggerSession::DebuggerSession(const std::string& address, emulator::EmulatedPlatform& platform,
                                 const machine::VirtualClock& clock, const std::filesystem::path& imageDirectory) {
  debugger::ListenAddress listen;
  try {
    listen = debugger::ParseListenAddress(address);
  } catch (const std::invalid_argument& error) {
    throw RunnerUsageError(std::string("--gdb: ") + error.what());
  }
  emulator::Ia32Emulator& cpu = platform.Processor();
  // The listening server lives only in this block: one connection is accepted and outlasts it in
  // connection_. A std::system_error is also caught here, as it derives from runtime_error.
  try {
    debugger::GdbTcpServer server(listen);
    std::cerr << kPrefix << "waiting for a debugger on " << server.Address() << "\n";
    connection_ = server.Accept();
  } catch (const std::runtime_error& error) {
    throw RunnerError(std::string("--gdb: ") + error.what());
  }
  // The stub is given *connection_, so that member is set first. Members are destroyed in reverse
  // order of declaration, which ends stub_ before the connection.
  stub_ = std::make_unique<emulator::GdbStub>(
      cpu, clock, *connection_, ModuleEntry(cpu), DebuggedImages(cpu, imageDirectory),
      [](const std::string& reason, bool killed) {
        if (killed) {
          std::cerr << kPrefix << reason << "\n";
          // A kill ends the whole process here, so no result is returned to the caller, and the
          // destructors of local objects up the stack do not run.
          std::exit(kExitFault);
        }
        std::cerr << kPrefix << reason << "; the run goes on without the debugger\n";
      });
  std::cerr << kPrefix << "connected; symbols, for a debugger that does not load them itself:\n"
            << stub_->SymbolCommands();
  std::cerr.flush();
}

DebuggerSession::~DebuggerSession() = default;

void DebuggerSession::Finish(bool faulted) { stub_->Finish(faulted); }

}  // namespace vorel::sim
