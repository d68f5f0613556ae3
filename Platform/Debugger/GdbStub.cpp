#include "Platform/Debugger/GdbStub.h"

#include <cstdio>

#include "Platform/DebugInfo/DebugImage.h"

namespace vorel::emulator {

namespace {

using debugger::GdbSignal;
using debugger::I386Register;
using debugger::StopEvent;
using debugger::StopKind;

// The registers Unicorn keeps, in the order of the target description.
constexpr uc_x86_reg kGeneralRegisters[] = {
    UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
    UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EIP, UC_X86_REG_EFLAGS, UC_X86_REG_CS, UC_X86_REG_SS,
    UC_X86_REG_DS,  UC_X86_REG_ES,  UC_X86_REG_FS,  UC_X86_REG_GS,
};
constexpr std::size_t kEipIndex = static_cast<std::size_t>(I386Register::kEip);
constexpr std::size_t kFirstX87Data = static_cast<std::size_t>(I386Register::kSt0);
constexpr std::size_t kX87DataRegisters = 8;
constexpr std::pair<I386Register, uc_x86_reg> kX87ControlRegisters[] = {
    {I386Register::kFctrl, UC_X86_REG_FPCW},
    {I386Register::kFstat, UC_X86_REG_FPSW},
    {I386Register::kFtag, UC_X86_REG_FPTAG},
};
// Instructions between two looks for the debugger's interrupt while running:
// often enough to stop at once for a person, rare enough to cost nothing.
constexpr std::uint32_t kInterruptCheckInterval = 1u << 14;
constexpr std::uint8_t kExitNormal = 0;
constexpr std::uint8_t kExitFault = 1;
// #DE, the divide error, is the one processor exception with a signal of its own.
constexpr const char* kDivideErrorText = "vector 0 ";

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// A path as an XML attribute value.
std::string XmlAttribute(const std::string& text) {
  std::string escaped;
  for (char character : text) {
    switch (character) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped.push_back(character); break;
    }
  }
  return escaped;
}

std::string SignedHex(std::int64_t value) {
  return (value < 0 ? "-" : "") + Hex(static_cast<std::uint32_t>(value < 0 ? -value : value));
}

bool IsExecutable(const Ia32Emulator& cpu, std::uint32_t begin, std::uint32_t end) {
  for (const LoadedImage& image : cpu.Images()) {
    for (const PeSection& section : image.sections) {
      const std::uint32_t sectionBegin = image.base + section.virtualAddress;
      if (section.executable && begin < sectionBegin + section.virtualSize && end > sectionBegin) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

debugger::GdbSignal SignalFor(const GuestFault& fault) {
  switch (fault.kind) {
    case FaultKind::kUnmappedAccess:
    case FaultKind::kProtectedAccess:
      return GdbSignal::kSegmentationFault;
    case FaultKind::kUndefinedInstruction:
      return GdbSignal::kIllegalInstruction;
    case FaultKind::kProcessorException:
      return fault.detail.starts_with(kDivideErrorText) ? GdbSignal::kFloatingPoint : GdbSignal::kSegmentationFault;
    case FaultKind::kRunaway:
      return GdbSignal::kCpuTimeLimit;
    case FaultKind::kHalted:
      return GdbSignal::kTrap;
    case FaultKind::kDeadLoop:
    case FaultKind::kHostError:
      break;
  }
  return GdbSignal::kAbort;
}

GdbStub::GdbStub(Ia32Emulator& cpu, const machine::VirtualClock& clock, debugger::GdbConnection& connection,
                 std::uint32_t firstStop, std::vector<DebuggedImage> images, EndHandler onEnd)
    : cpu_(cpu),
      clock_(clock),
      session_(connection, *this),
      firstStop_(firstStop),
      images_(std::move(images)),
      onEnd_(std::move(onEnd)) {
  cpu_.AddTraceHook(Ia32Emulator::TraceUnit::kInstruction,
                    [this](std::uint32_t address, std::uint32_t) { OnInstruction(address); });
  cpu_.SetFaultObserver([this](const GuestFault& fault) { OnFault(fault); });

  // Each image as one segment at the address of its first section, from which
  // the debugger relocates all of its sections alike.
  libraryList_ = "<library-list>\n";
  for (const DebuggedImage& image : images_) {
    const DebugImage debugImage = DebugImage::FromFile(image.debugImage);
    const std::uint32_t firstSection = debugImage.Sections().empty() ? 0 : debugImage.Sections().front().virtualAddress;
    libraryList_ += "  <library name=\"" + XmlAttribute(image.debugImage.string()) + "\"><segment address=\"" +
                    Hex(image.loaded->base + firstSection) + "\"/></library>\n";
    symbolCommands_ += "add-symbol-file " + image.debugImage.string() + " -o " +
                       SignedHex(static_cast<std::int64_t>(image.loaded->base) - debugImage.PreferredBase()) + "\n";
  }
  libraryList_ += "</library-list>\n";
}

void GdbStub::Stop(const StopEvent& event) {
  if (session_.Ended()) {
    return;
  }
  const debugger::ResumeAction action = session_.ServeStop(event);
  stepping_ = action == debugger::ResumeAction::kStep;
  if (session_.Ended() && event.kind != StopKind::kExited) {
    onEnd_(session_.EndReason(), action == debugger::ResumeAction::kKill);
  }
}

void GdbStub::OnInstruction(std::uint32_t address) {
  if (session_.Ended() || faulted_) {
    return;
  }
  if (!started_) {
    if (address != firstStop_) {
      return;
    }
    started_ = true;
    Stop({StopKind::kStarted});
  } else if (stepping_) {
    Stop({StopKind::kStep});
  } else if (breakpoints_.contains(address)) {
    Stop({StopKind::kBreakpoint});
  } else if (++sinceInterruptCheck_ == kInterruptCheckInterval) {
    sinceInterruptCheck_ = 0;
    if (session_.InterruptRequested()) {
      Stop({StopKind::kSignal, GdbSignal::kInterrupt});
    } else if (session_.Ended()) {
      onEnd_(session_.EndReason(), false);
    }
  }
}

void GdbStub::OnFault(const GuestFault& fault) {
  // The run ends with its first fault; the machine shows the state it met.
  faulted_ = true;
  if (!started_) {
    return;
  }
  faultAddress_ = fault.registers.eip;
  Stop({StopKind::kSignal, SignalFor(fault)});
  faultAddress_.reset();
}

void GdbStub::Finish(bool faulted) {
  if (!started_) {
    // The module never ran: the debugger still gets its first stop.
    started_ = true;
    Stop({StopKind::kStarted});
  }
  Stop({StopKind::kExited, GdbSignal::kNone, faulted ? kExitFault : kExitNormal});
}

// The session is served from inside the processor's hooks: a register Unicorn
// refuses throws, and the run ends with that host error as its fault.
debugger::I386RegisterFile GdbStub::ReadRegisters() {
  debugger::I386RegisterFile registers;
  const UnicornEngine& engine = cpu_.Engine();
  for (std::size_t index = 0; index < std::size(kGeneralRegisters); ++index) {
    registers.Set(static_cast<I386Register>(index), engine.Register(kGeneralRegisters[index]));
  }
  if (faultAddress_) {
    registers.Set(I386Register::kEip, *faultAddress_);
  }
  for (std::size_t index = 0; index < kX87DataRegisters; ++index) {
    // Unicorn gives an 80-bit register as its 64-bit mantissa, then the
    // sign and exponent: the protocol's byte order.
    engine.ReadRegisterBytes(UC_X86_REG_FP0 + static_cast<int>(index), registers.Bytes(kFirstX87Data + index));
  }
  for (const auto& [reg, unicorn] : kX87ControlRegisters) {
    registers.Set(reg, engine.Register(unicorn) & 0xFFFF);
  }
  return registers;
}

void GdbStub::WriteRegisters(const debugger::I386RegisterFile& registers) {
  // Only what changed goes back: a write of EIP inside a hook makes Unicorn
  // leave the block and go on at the new address.
  const debugger::I386RegisterFile current = ReadRegisters();
  UnicornEngine& engine = cpu_.Engine();
  for (std::size_t index = 0; index < std::size(kGeneralRegisters); ++index) {
    const auto reg = static_cast<I386Register>(index);
    if (registers.Get(reg) != current.Get(reg)) {
      engine.SetRegister(kGeneralRegisters[index], registers.Get(reg));
      if (index == kEipIndex && faultAddress_) {
        faultAddress_ = registers.Get(reg);
      }
    }
  }
  for (std::size_t index = 0; index < kX87DataRegisters; ++index) {
    const auto wanted = registers.Bytes(kFirstX87Data + index);
    if (!std::equal(wanted.begin(), wanted.end(), current.Bytes(kFirstX87Data + index).begin())) {
      engine.WriteRegisterBytes(UC_X86_REG_FP0 + static_cast<int>(index), wanted);
    }
  }
  for (const auto& [reg, unicorn] : kX87ControlRegisters) {
    if (registers.Get(reg) != current.Get(reg)) {
      engine.SetRegister(unicorn, registers.Get(reg));
    }
  }
}

bool GdbStub::ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) {
  return cpu_.Engine().TryRead(address, bytes);
}

bool GdbStub::WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  UnicornEngine& engine = cpu_.Engine();
  if (!engine.TryWrite(address, bytes)) {
    return false;
  }
  // Code already translated would run on unchanged; drop its translations.
  const std::uint32_t end = address + static_cast<std::uint32_t>(bytes.size());
  if (IsExecutable(cpu_, address, end)) {
    engine.DropTranslations(address, end);
  }
  return true;
}

bool GdbStub::InsertBreakpoint(std::uint32_t address) {
  breakpoints_.insert(address);
  return true;
}

bool GdbStub::RemoveBreakpoint(std::uint32_t address) { return breakpoints_.erase(address) == 1; }

std::string GdbStub::LibraryList() { return libraryList_; }

std::string GdbStub::Monitor(const std::string& command) {
  if (command == "symbols") {
    return symbolCommands_;
  }
  if (command == "time") {
    return "virtual time " + std::to_string(clock_.Now()) + " ps\n";
  }
  return "monitor commands: symbols (the add-symbol-file commands of the loaded images), time (the virtual "
         "time)\n";
}

}  // namespace vorel::emulator
