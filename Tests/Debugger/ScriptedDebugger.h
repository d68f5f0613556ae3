// Test doubles for a GDB remote session: a connection that plays the bytes a
// debugger would send and keeps every byte the session writes, and a small
// machine (registers, 64 bytes of memory at 0x1000, a breakpoint set).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Debugger/GdbConnection.h"
#include "Platform/Debugger/GdbPacket.h"
#include "Platform/Debugger/GdbTarget.h"

namespace vorel::test {

class ScriptedConnection : public debugger::GdbConnection {
 public:
  // What the debugger sends, in order; the connection closes after the last byte.
  void Send(const std::string& bytes) { input_ += bytes; }
  void SendPacket(const std::string& payload) { Send(debugger::FramePacket(payload)); }

  std::optional<std::uint8_t> ReadByte() override {
    if (next_ == input_.size()) {
      return std::nullopt;
    }
    return static_cast<std::uint8_t>(input_[next_++]);
  }
  bool HasInput() override { return next_ < input_.size(); }
  bool Write(std::string_view bytes) override {
    output_ += bytes;
    return true;
  }

  const std::string& Output() const { return output_; }
  // The payloads of the packets written, without acknowledgements; fails the
  // test on a packet whose checksum is wrong.
  std::vector<std::string> Replies() const;

 private:
  std::string input_;
  std::size_t next_ = 0;
  std::string output_;
};

class FakeMachine : public debugger::GdbTarget {
 public:
  static constexpr std::uint32_t kMemoryBase = 0x1000;
  static constexpr std::size_t kMemorySize = 64;

  FakeMachine();

  debugger::I386RegisterFile ReadRegisters() override { return registers; }
  void WriteRegisters(const debugger::I386RegisterFile& value) override { registers = value; }
  bool ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) override;
  bool WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) override;
  bool InsertBreakpoint(std::uint32_t address) override { return breakpoints.insert(address).second; }
  bool RemoveBreakpoint(std::uint32_t address) override { return breakpoints.erase(address) == 1; }
  std::string LibraryList() override { return libraryList; }
  std::string Monitor(const std::string& command) override { return "monitor saw '" + command + "'\n"; }

  debugger::I386RegisterFile registers;
  std::vector<std::uint8_t> memory;
  std::set<std::uint32_t> breakpoints;
  std::string libraryList = "<library-list/>";
};

}  // namespace vorel::test
