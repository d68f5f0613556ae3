// Fuzz target of the GDB remote stub's packet reader and session: the input is
// what a debugger sends, byte for byte (the seeds are real gdb sessions), served
// against a small machine of registers and one memory region through as many
// stops as the debugger resumes it. Whatever the bytes, the session ends when
// they do; everything it sends is acknowledgements and packets framed as the
// protocol says (a checksum that matches, no packet longer than it offered);
// every memory access it asks of the machine fits in a packet; and memory
// outside the region is never written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Debugger/GdbConnection.h"
#include "Platform/Debugger/GdbPacket.h"
#include "Platform/Debugger/GdbSession.h"
#include "Platform/Debugger/GdbTarget.h"

namespace {

using vorel::debugger::GdbSession;
using vorel::debugger::ResumeAction;
using vorel::debugger::StopEvent;
using vorel::debugger::StopKind;

// The stack page a gdb session reads first, in the emulated machine's layout.
constexpr std::uint32_t kMemoryBase = 0x0009F000;
constexpr std::uint32_t kMemorySize = 0x2000;
constexpr std::size_t kMostStops = 64;
constexpr std::uint8_t kMemoryFill = 0xCC;

[[noreturn]] void PropertyFails(const char* what) {
  std::fprintf(stderr, "property does not hold: %s\n", what);
  __builtin_trap();
}

void Require(bool holds, const char* what) {
  if (!holds) {
    PropertyFails(what);
  }
}

// The debugger's side: the input as its bytes, and every byte the stub sends.
class ScriptedDebugger : public vorel::debugger::GdbConnection {
 public:
  ScriptedDebugger(const std::uint8_t* data, std::size_t size) : input_(data, size) {}

  std::optional<std::uint8_t> ReadByte() override {
    if (next_ == input_.size()) {
      return std::nullopt;
    }
    return input_[next_++];
  }
  bool HasInput() override { return true; }  // a byte, or the end of the input
  bool Write(std::string_view bytes) override {
    sent_.append(bytes);
    return true;
  }
  const std::string& Sent() const { return sent_; }

 private:
  std::span<const std::uint8_t> input_;
  std::size_t next_ = 0;
  std::string sent_;
};

class SmallMachine : public vorel::debugger::GdbTarget {
 public:
  SmallMachine() : memory_(kMemorySize, kMemoryFill) {}

  vorel::debugger::I386RegisterFile ReadRegisters() override { return registers_; }
  void WriteRegisters(const vorel::debugger::I386RegisterFile& registers) override { registers_ = registers; }
  bool ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) override {
    Require(bytes.size() <= vorel::debugger::kMaximumPacketSize, "a memory read fits in a packet");
    if (!Inside(address, bytes.size())) {
      return false;
    }
    std::copy_n(memory_.begin() + (address - kMemoryBase), bytes.size(), bytes.begin());
    return true;
  }
  bool WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) override {
    Require(bytes.size() <= vorel::debugger::kMaximumPacketSize, "a memory write fits in a packet");
    if (!Inside(address, bytes.size())) {
      return false;
    }
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + (address - kMemoryBase));
    return true;
  }
  bool InsertBreakpoint(std::uint32_t address) override { return breakpoints_.insert(address).second; }
  bool RemoveBreakpoint(std::uint32_t address) override { return breakpoints_.erase(address) == 1; }
  std::string LibraryList() override {
    return "<library-list><library name=\"VorelEventWorkerPei.debug.efi\"><segment address=\"0x401000\"/>"
           "</library></library-list>";
  }
  std::string Monitor(const std::string& command) override { return "monitor: " + command + "\n"; }

 private:
  static bool Inside(std::uint32_t address, std::size_t size) {
    return address >= kMemoryBase && size <= kMemorySize && address - kMemoryBase <= kMemorySize - size;
  }

  vorel::debugger::I386RegisterFile registers_;
  std::vector<std::uint8_t> memory_;
  std::set<std::uint32_t> breakpoints_;
};

int HexDigit(char character) {
  if (character >= '0' && character <= '9') {
    return character - '0';
  }
  if (character >= 'a' && character <= 'f') {
    return character - 'a' + 10;
  }
  return -1;  // the stub writes lowercase checksums
}

// Everything sent is '+', '-' or "$payload#cc" with cc the payload's sum.
void CheckSent(std::string_view sent) {
  std::size_t at = 0;
  while (at < sent.size()) {
    if (sent[at] == '+' || sent[at] == '-') {
      at++;
      continue;
    }
    Require(sent[at] == '$', "the stub sends acknowledgements and packets alone");
    const std::size_t mark = sent.find('#', at + 1);
    Require(mark != std::string_view::npos && mark + 2 < sent.size(), "a packet has its checksum");
    const std::string_view payload = sent.substr(at + 1, mark - at - 1);
    Require(payload.size() <= vorel::debugger::kMaximumPacketSize, "a packet is no longer than the one offered");
    Require(payload.find('$') == std::string_view::npos, "a packet's payload holds no unescaped '$'");
    const int high = HexDigit(sent[mark + 1]);
    const int low = HexDigit(sent[mark + 2]);
    Require(high >= 0 && low >= 0, "a checksum is two hex digits");
    Require(vorel::debugger::PacketChecksum(payload) == high * 16 + low, "a packet's checksum matches its payload");
    at = mark + 3;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptedDebugger debugger(data, size);
  SmallMachine machine;
  GdbSession session(debugger, machine);
  StopEvent stop;
  std::size_t stops = 0;
  for (; stops < kMostStops && !session.Ended(); stops++) {
    const ResumeAction action = session.ServeStop(stop);
    if (action == ResumeAction::kDetach || action == ResumeAction::kKill) {
      break;
    }
    // The machine ran: it stops at a breakpoint or after its step, or the debugger stops it.
    stop.kind = action == ResumeAction::kStep ? StopKind::kStep : StopKind::kBreakpoint;
    if (session.InterruptRequested()) {
      stop.kind = StopKind::kSignal;
      stop.signal = vorel::debugger::GdbSignal::kInterrupt;
    }
  }
  Require(stops == kMostStops || session.Ended(), "the session ends with the debugger's bytes");
  CheckSent(debugger.Sent());
  return 0;
}
