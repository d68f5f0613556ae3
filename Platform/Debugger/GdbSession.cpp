/*
 * Serves a debugger over the GDB remote protocol while the machine is stopped. ServeStop reports
 * the stop, then passes each received packet to Handle, which acts on the target and replies,
 * until a packet resumes, detaches or kills the run. While the machine runs, InterruptRequested
 * looks for the debugger's interrupt. End records why and how the session finished; after that
 * neither entry point touches the channel, and ServeStop just repeats the final decision.
 */
#include "Platform/Debugger/GdbSession.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace vorel::debugger {

namespace {

// Replies of the protocol.
constexpr const char* kOk = "OK";
constexpr const char* kUnsupported = "";
constexpr const char* kErrorBadArguments = "E01";
constexpr const char* kErrorMemory = "E14";  // EFAULT

constexpr const char* kTargetDescriptionAnnex = "target.xml";
// The session's one thread of execution: the IA32 processor.
constexpr const char* kThreadId = "1";
// Software breakpoint type of Z/z packets.
constexpr char kSoftwareBreakpoint = '0';
// Hex characters per byte on the wire, and the packet's own framing.
constexpr std::size_t kHexPerByte = 2;
// The '$', the '#' and the two checksum digits that FramePacket puts around a payload.
constexpr std::size_t kFramingBytes = 4;

std::string HexByte(std::uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

// "ADDR,LENGTH" of m, M, X and Z packets.
struct AddressAndLength {
  std::uint64_t address = 0;
  std::uint64_t length = 0;
};

// Both numbers are hex without a prefix: "401000,10" is 16 bytes at 0x401000. The length may be
// any 64-bit value, so callers must cap it or compare it before use.
std::optional<AddressAndLength> ParseAddressAndLength(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) {
    return std::nullopt;
  }
  const auto address = ParseHexNumber(text.substr(0, comma));
  const auto length = ParseHexNumber(text.substr(comma + 1));
  // Holding the address to 32 bits here is what lets callers narrow it without loss.
  if (!address || !length || *address > UINT32_MAX) {
    return std::nullopt;
  }
  return AddressAndLength{*address, *length};
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// Marks the session as over and hands the action back, so callers can end and return in one
// statement. killed_ remembers which of kill and detach later calls of ServeStop have to answer.
ResumeAction GdbSession::End(std::string reason, ResumeAction action) {
  ended_ = true;
  killed_ = action == ResumeAction::kKill;
  endReason_ = std::move(reason);
  return action;
}

std::string GdbSession::StopReply(const StopEvent& stop) const {
  switch (stop.kind) {
    case StopKind::kExited:
      // Two hex digits of the exit code: 3 is sent as "W03".
      return "W" + HexByte(stop.exitCode);
    case StopKind::kBreakpoint:
      // The machine stopped before the instruction: the program counter needs no
      // adjustment, which "swbreak" tells the debugger.
      return "T" + HexByte(static_cast<std::uint8_t>(GdbSignal::kTrap)) + "thread:" + kThreadId + ";swbreak:;";
    case StopKind::kSignal:
      return "T" + HexByte(static_cast<std::uint8_t>(stop.signal)) + "thread:" + kThreadId + ";";
    case StopKind::kStarted:
    case StopKind::kStep:
      break;
  }
  return "T" + HexByte(static_cast<std::uint8_t>(GdbSignal::kTrap)) + "thread:" + kThreadId + ";";
}

ResumeAction GdbSession::ServeStop(const StopEvent& stop) {
  // The machine may stop again after the debugger has gone; such a stop is answered without using
  // the channel.
  if (ended_) {
    return killed_ ? ResumeAction::kKill : ResumeAction::kDetach;
  }
  // The debugger asks for the first stop itself; every later one answers its
  // 'c' or 's'.
  if (stop.kind != StopKind::kStarted && !channel_.Send(StopReply(stop))) {
    return End(channel_.Error(), ResumeAction::kDetach);
  }
  // The exit reply above is the last word of the session. No further packets are read, since there
  // is no machine left to inspect.
  if (stop.kind == StopKind::kExited) {
    return End("the run ended", ResumeAction::kDetach);
  }
  while (true) {
    const auto packet = channel_.Receive();
    if (!packet) {
      return End(channel_.Error(), ResumeAction::kDetach);
    }
    ResumeAction action = ResumeAction::kContinue;
    if (Handle(*packet, stop, action) == Reply::kResume) {
      return action;
    }
    // Reached when Handle could not send its reply: it returns kServed but has ended the session
    // and set the action to detach. Without this check the loop would go on reading from a failed
    // channel.
    if (ended_) {
      return action;
    }
  }
}

bool GdbSession::InterruptRequested() {
  if (ended_) {
    return false;
  }
  const bool interrupted = channel_.InterruptReceived();
  // A failed channel ends the session here with false as the result, so a lost debugger is not
  // mistaken for an interrupt. The next ServeStop then answers kDetach.
  if (!channel_.Error().empty()) {
    End(channel_.Error(), ResumeAction::kDetach);
  }
  return interrupted;
}

// Most commands only fill in reply, which is sent once at the bottom. Those that let the machine
// go return kResume directly with action set. Continue and step send nothing here, because their
// answer is the StopReply of the next stop.
GdbSession::Reply GdbSession::Handle(const std::string& packet, const StopEvent& stop, ResumeAction& action) {
  const char command = packet.empty() ? '\0' : packet[0];
  const std::string arguments = packet.empty() ? std::string() : packet.substr(1);
  // Commands that no case handles keep this value, which tells the debugger that the command is
  // not offered.
  std::string reply = kUnsupported;
  switch (command) {
    case '?':
      reply = StopReply(stop);
      break;
    case 'g':
      reply = ToHex(target_.ReadRegisters().All());
      break;
    case 'G':
      reply = WriteRegisters(arguments);
      break;
    case 'p':
      reply = ReadRegister(arguments);
      break;
    case 'P':
      reply = WriteRegister(arguments);
      break;
    case 'm':
      reply = ReadMemory(arguments);
      break;
    case 'M':
      reply = WriteMemory(arguments, false);
      break;
    case 'X':
      reply = WriteMemory(arguments, true);
      break;
    case 'Z':
    case 'z':
      reply = Breakpoint(arguments, command == 'Z');
      break;
    case 'c':
    case 's':
    case 'C':
    case 'S': {
      // C and S carry a signal to deliver first, which this machine has no use
      // for: "Csig[;addr]".
      std::string address = arguments;
      if (command == 'C' || command == 'S') {
        const auto separator = arguments.find(';');
        address = separator == std::string::npos ? std::string() : arguments.substr(separator + 1);
      }
      // A bad address is answered with an error and the machine stays stopped; only a valid or
      // absent one goes on to resume.
      if (!SetResumeAddress(address)) {
        reply = kErrorBadArguments;
        break;
      }
      action = (command == 'c' || command == 'C') ? ResumeAction::kContinue : ResumeAction::kStep;
      return Reply::kResume;
    }
    case 'D':
      // Sent before End, while the debugger still waits for it. The result is not checked, because
      // the session ends either way.
      channel_.Send(kOk);
      action = End("the debugger detached", ResumeAction::kDetach);
      return Reply::kResume;
    case 'k':
      // The protocol asks no reply; lldb waits for one, gdb never reads it.
      channel_.Send("X" + HexByte(static_cast<std::uint8_t>(GdbSignal::kKill)));
      action = End("the debugger killed the run", ResumeAction::kKill);
      return Reply::kResume;
    case 'H':
      // With a single thread there is nothing to select, so any choice is accepted.
      reply = kOk;
      break;
    case 'T':
      reply = arguments == kThreadId ? kOk : kErrorBadArguments;
      break;
    case 'q':
    case 'Q':
      reply = Query(packet);
      break;
    case 'v':
      // The only 'v' packet served. Others, "vCont?" among them, get kUnsupported, which leaves
      // the debugger to use the plain 'c' and 's' commands.
      if (StartsWith(packet, "vKill")) {
        channel_.Send(kOk);
        action = End("the debugger killed the run", ResumeAction::kKill);
        return Reply::kResume;
      }
      break;
    default:
      break;
  }
  if (!channel_.Send(reply)) {
    action = End(channel_.Error(), ResumeAction::kDetach);
  }
  // The switch comes after the reply, since the OK is itself still acknowledged: Send has to
  // consume its '+' first. Turned off earlier, that '+' would be left in the stream.
  if (packet == "QStartNoAckMode" && !ended_) {
    channel_.StopAcknowledging();
  }
  return Reply::kServed;
}

bool GdbSession::SetResumeAddress(const std::string& arguments) {
  if (arguments.empty()) {
    return true;
  }
  const auto address = ParseHexNumber(arguments);
  if (!address || *address > UINT32_MAX) {
    return false;
  }
  // Reads the whole register file, changes only the program counter and writes it back, so the
  // other registers keep their values.
  I386RegisterFile registers = target_.ReadRegisters();
  registers.Set(I386Register::kEip, static_cast<std::uint32_t>(*address));
  target_.WriteRegisters(registers);
  return true;
}

std::string GdbSession::ReadMemory(const std::string& arguments) {
  const auto range = ParseAddressAndLength(arguments);
  if (!range) {
    return kErrorBadArguments;
  }
  // The reply is hex, so at most half a packet of bytes fit.
  const std::size_t length = std::min<std::uint64_t>(range->length, (kMaximumPacketSize - kFramingBytes) / kHexPerByte);
  std::vector<std::uint8_t> bytes(length);
  if (!target_.ReadMemory(static_cast<std::uint32_t>(range->address), bytes)) {
    return kErrorMemory;
  }
  return ToHex(bytes);
}

std::string GdbSession::WriteMemory(const std::string& arguments, bool binary) {
  const auto colon = arguments.find(':');
  // Without a colon this parses the whole text, so a range can be found even though the data is
  // missing. That is why the next check tests the colon as well.
  const auto range = ParseAddressAndLength(std::string_view(arguments).substr(0, colon));
  if (colon == std::string::npos || !range) {
    return kErrorBadArguments;
  }
  const std::string data = arguments.substr(colon + 1);
  std::vector<std::uint8_t> bytes;
  if (binary) {
    // The channel has already undone the escaping, so these characters are the raw bytes to store.
    bytes.assign(data.begin(), data.end());
  } else if (auto decoded = FromHex(data)) {
    bytes = std::move(*decoded);
  } else {
    return kErrorBadArguments;
  }
  // The data must match the announced length exactly: "401000,2:9090" passes, while one byte more
  // or less is refused before memory is touched.
  if (bytes.size() != range->length) {
    return kErrorBadArguments;
  }
  return target_.WriteMemory(static_cast<std::uint32_t>(range->address), bytes) ? kOk : kErrorMemory;
}

std::string GdbSession::ReadRegister(const std::string& arguments) {
  const auto number = ParseHexNumber(arguments);
  // Checked before the number is used to pick a register, as it comes straight from the debugger.
  if (!number || *number >= kI386RegisterCount) {
    return kErrorBadArguments;
  }
  return ToHex(target_.ReadRegisters().Bytes(*number));
}

std::string GdbSession::WriteRegister(const std::string& arguments) {
  const auto equals = arguments.find('=');
  const auto number = ParseHexNumber(std::string_view(arguments).substr(0, equals));
  if (equals == std::string::npos || !number || *number >= kI386RegisterCount) {
    return kErrorBadArguments;
  }
  const auto value = FromHex(std::string_view(arguments).substr(equals + 1));
  I386RegisterFile registers = target_.ReadRegisters();
  // A view into the local register file, which gives the width this register needs. The copy below
  // writes through it, and the target changes only once the file is written back.
  const auto bytes = registers.Bytes(*number);
  if (!value || value->size() != bytes.size()) {
    return kErrorBadArguments;
  }
  std::copy(value->begin(), value->end(), bytes.begin());
  target_.WriteRegisters(registers);
  return kOk;
}

std::string GdbSession::WriteRegisters(const std::string& arguments) {
  const auto value = FromHex(arguments);
  I386RegisterFile registers;
  // The packet replaces all registers at once, so the current values need not be read first. A
  // partial set is refused, as the registers it leaves out would otherwise be written with
  // defaults.
  if (!value || value->size() != registers.All().size()) {
    return kErrorBadArguments;
  }
  std::copy(value->begin(), value->end(), registers.All().begin());
  target_.WriteRegisters(registers);
  return kOk;
}

std::string GdbSession::Breakpoint(const std::string& arguments, bool insert) {
  // "TYPE,ADDR,KIND": only software breakpoints (type 0) are offered.
  if (arguments.size() < 2 || arguments[0] != kSoftwareBreakpoint || arguments[1] != ',') {
    return kUnsupported;
  }
  // The breakpoint's kind is parsed as the length: it must be a valid hex number but is otherwise
  // unused.
  const auto range = ParseAddressAndLength(std::string_view(arguments).substr(2));
  if (!range) {
    return kErrorBadArguments;
  }
  const auto address = static_cast<std::uint32_t>(range->address);
  const bool done = insert ? target_.InsertBreakpoint(address) : target_.RemoveBreakpoint(address);
  return done ? kOk : kErrorMemory;
}

std::string GdbSession::Transfer(const std::string& arguments) {
  // "OBJECT:read:ANNEX:OFFSET,LENGTH"; the reply is 'm' and a part, or 'l' and
  // the last part.
  const auto objectEnd = arguments.find(':');
  // The six characters of ":read:" also fix where the annex starts. In
  // "features:read:target.xml:0,fff" the object ends at 8, the annex begins at 14 and ends at 24.
  if (objectEnd == std::string::npos || arguments.compare(objectEnd, 6, ":read:") != 0) {
    return kUnsupported;
  }
  const std::string object = arguments.substr(0, objectEnd);
  const auto annexEnd = arguments.find(':', objectEnd + 6);
  if (annexEnd == std::string::npos) {
    return kErrorBadArguments;
  }
  const std::string annex = arguments.substr(objectEnd + 6, annexEnd - objectEnd - 6);
  const auto range = ParseAddressAndLength(std::string_view(arguments).substr(annexEnd + 1));
  if (!range) {
    return kErrorBadArguments;
  }
  std::string document;
  if (object == "features" && annex == kTargetDescriptionAnnex) {
    document = I386TargetDescription();
  } else if (object == "libraries" && annex.empty()) {
    document = target_.LibraryList();
  } else {
    return kErrorBadArguments;
  }
  // An offset at or past the end is answered as the finished document. It also keeps substr from
  // throwing.
  if (range->address >= document.size()) {
    return "l";
  }
  // Escaping may double a byte: keep each part within half a packet.
  const std::size_t length = std::min<std::uint64_t>(range->length, kMaximumPacketSize / 2);
  const std::string part = document.substr(range->address, length);
  // For a document of 5000 bytes read 0xfff at a time, the first reply is 'm' with 4095 bytes and
  // the second, at offset fff, is 'l' with the last 905.
  return (range->address + part.size() < document.size() ? "m" : "l") + part;
}

std::string GdbSession::Query(const std::string& packet) {
  if (StartsWith(packet, "qSupported")) {
    char size[16];
    // The size is announced in hex: 0x4000 is sent as "4000". Receive enforces the same constant
    // on what comes back.
    std::snprintf(size, sizeof size, "%zx", kMaximumPacketSize);
    return std::string("PacketSize=") + size +
           ";qXfer:features:read+;qXfer:libraries:read+;QStartNoAckMode+;swbreak+";
  }
  if (packet == "QStartNoAckMode") {
    return kOk;
  }
  if (StartsWith(packet, "qXfer:")) {
    return Transfer(packet.substr(6));
  }
  if (packet == "qAttached") {
    return "1";
  }
  // Compared whole, not as a prefix, so longer queries that begin with "qC" are not answered with
  // a thread.
  if (packet == "qC") {
    return std::string("QC") + kThreadId;
  }
  if (packet == "qfThreadInfo") {
    return std::string("m") + kThreadId;
  }
  // Ends the list that qfThreadInfo began, as its one entry was already everything.
  if (packet == "qsThreadInfo") {
    return "l";
  }
  if (StartsWith(packet, "qSymbol")) {
    return kOk;
  }
  if (StartsWith(packet, "qRcmd,")) {
    // The command text travels as hex in both directions: it is decoded here, and the target's
    // answer is encoded again before it is sent.
    const auto command = FromHex(std::string_view(packet).substr(6));
    if (!command) {
      return kErrorBadArguments;
    }
    return TextToHex(target_.Monitor(std::string(command->begin(), command->end())));
  }
  return kUnsupported;
}

}  // namespace vorel::debugger
