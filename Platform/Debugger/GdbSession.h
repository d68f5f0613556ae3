// One debugger's session over the GDB remote serial protocol, serving a stopped
// machine: registers (by the i386 target description), memory, software
// breakpoints, single step, continue, stop reasons, detach and kill. The machine
// runs between two calls of ServeStop; while the session serves, it stands still.
#pragma once

#include <string>

#include "Platform/Debugger/GdbConnection.h"
#include "Platform/Debugger/GdbPacket.h"
#include "Platform/Debugger/GdbTarget.h"

namespace vorel::debugger {

class GdbSession {
 public:
  GdbSession(GdbConnection& connection, GdbTarget& target) : channel_(connection), target_(target) {}

  // Tells the debugger why the machine stopped (the first stop it asks for with
  // '?') and serves its requests until it resumes the machine. Once the session
  // has ended (detach, kill, a dropped connection, a bad packet) it returns
  // kDetach, or kKill for a kill, without serving anything.
  ResumeAction ServeStop(const StopEvent& stop);

  // While the machine runs: whether the debugger asks it to stop (then
  // ServeStop with kInterrupt follows). A connection lost meanwhile ends the
  // session.
  bool InterruptRequested();

  bool Ended() const { return ended_; }
  // Why the session ended, e.g. "the debugger detached".
  const std::string& EndReason() const { return endReason_; }

 private:
  enum class Reply { kServed, kResume };

  std::string StopReply(const StopEvent& stop) const;
  Reply Handle(const std::string& packet, const StopEvent& stop, ResumeAction& action);
  std::string ReadMemory(const std::string& arguments);
  std::string WriteMemory(const std::string& arguments, bool binary);
  std::string ReadRegister(const std::string& arguments);
  std::string WriteRegister(const std::string& arguments);
  std::string WriteRegisters(const std::string& arguments);
  std::string Breakpoint(const std::string& arguments, bool insert);
  std::string Transfer(const std::string& arguments);
  std::string Query(const std::string& packet);
  bool SetResumeAddress(const std::string& arguments);
  ResumeAction End(std::string reason, ResumeAction action);

  GdbPacketChannel channel_;
  GdbTarget& target_;
  bool ended_ = false;
  bool killed_ = false;
  std::string endReason_;
};

}  // namespace vorel::debugger
