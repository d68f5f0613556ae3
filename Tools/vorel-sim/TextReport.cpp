#include "Tools/vorel-sim/TextReport.h"

#include <fmt/format.h>

#include <iterator>

#include "Hardware/RealTimeClock.h"
#include "Tools/vorel-sim/ClockText.h"
#include "Tools/vorel-sim/EventRecordView.h"
#include "Platform/Rendering/DiagnosticText.h"

namespace vorel::sim {

namespace {

constexpr std::size_t kHexBytesPerLine = 16;
// Characters of a payload shown as text; the hex dump shows every byte.
constexpr std::size_t kPayloadPreviewLength = 48;
constexpr std::uint32_t kErrorLevel = 0x80000000;
constexpr std::uint32_t kInformationalLevel = 0x00000040;
constexpr std::uint8_t kDataTypeTableText = 0;
constexpr std::uint8_t kDataTypeSized = 3;
constexpr std::uint8_t kDataTypeText = 9;
constexpr unsigned kYearsPerCentury = 100;

using Out = std::back_insert_iterator<std::string>;

std::string LevelName(std::uint32_t level) {
  if (level == kErrorLevel) {
    return "error";
  }
  if (level == kInformationalLevel) {
    return "info";
  }
  return fmt::format("0x{:08X}", level);
}

std::string DataTypeName(std::uint8_t dataType) {
  switch (dataType) {
    case kDataTypeTableText:
      return "table text";
    case kDataTypeSized:
      return "sized payload";
    case kDataTypeText:
      return "text payload";
    default:
      return "no payload";
  }
}

std::string Stamp(const EventStamp& stamp) {
  if (stamp == EventStamp{}) {
    return "00 00 00 00 00 00  (zero)";
  }
  const unsigned year = stamp[0] * kYearsPerCentury + stamp[1];
  return fmt::format("{:02X} {:02X} {:02X} {:02X} {:02X} {:02X}  {:04}-{:02}-{:02} {:02}:{:02}", stamp[0], stamp[1],
                     stamp[2], stamp[3], stamp[4], stamp[5], year, stamp[2], stamp[3], stamp[4], stamp[5]);
}

void WriteClock(Out out, std::string_view label, const ClockRegisters& clock) {
  const auto& r = clock.timeAndControl;
  fmt::format_to(out, "  {:<14}{}  ({})\n", label, ClockTimeText(clock), ClockFormText(clock));
  fmt::format_to(out,
                 "  {:<14}00={:02X} 02={:02X} 04={:02X} 07={:02X} 08={:02X} 09={:02X} 32={:02X}  "
                 "A={:02X} B={:02X} C={:02X} D={:02X}\n",
                 "", r[RTC_SECONDS], r[RTC_MINUTES], r[RTC_HOURS], r[RTC_DAY_OF_MONTH], r[RTC_MONTH], r[RTC_YEAR],
                 clock.century, r[RTC_REGISTER_A], r[RTC_REGISTER_B], r[RTC_REGISTER_C], r[RTC_REGISTER_D]);
}

void WriteMachine(Out out, const MachineState& machine) {
  fmt::format_to(out, "  {:<14}clock 0x{:02X}, extended bank 0x{:02X}, PCI address 0x{:08X}\n", "index ports",
                 machine.clockIndex, machine.extendedBankIndex, machine.pciAddress);
  fmt::format_to(out, "  {:<14}index 0x{:02X}, logical device 0x{:02X}, settings page 0x{:04X}\n", "super-I/O",
                 machine.superIoIndex, machine.logicalDevice, machine.settingsPage);
  const auto& probe = machine.probeLocation;
  fmt::format_to(out, "  {:<14}{:02x} {:02x} {:02x} {:02x}\n", "settings 0x2D", probe[0], probe[1], probe[2], probe[3]);
}

void WriteHex(Out out, const std::vector<std::uint8_t>& bytes, std::string_view indent) {
  for (std::size_t line = 0; line < bytes.size(); line += kHexBytesPerLine) {
    fmt::format_to(out, "{}{:04X} ", indent, line);
    for (std::size_t at = line; at < bytes.size() && at < line + kHexBytesPerLine; at++) {
      fmt::format_to(out, " {:02x}", bytes[at]);
    }
    fmt::format_to(out, "\n");
  }
}

// The payload as text, unprintable bytes as dots, cut after the preview length.
std::string Printable(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size() && at < kPayloadPreviewLength; at++) {
    text += (bytes[at] >= 0x20 && bytes[at] < 0x7F) ? static_cast<char>(bytes[at]) : '.';
  }
  return "\"" + text + (bytes.size() > kPayloadPreviewLength ? "\"..." : "\"");
}

void WriteRecord(Out out, std::size_t number, const LoggedRecord& record) {
  fmt::format_to(out, "  record {}: Log ({}, {}, ...)\n", number, record.kind, record.bytes.size());
  const EventRecordView view = ReadEventRecord(record.bytes);
  if (view.tag) {
    fmt::format_to(out, "    tag         0x{:04X}\n", *view.tag);
  }
  if (view.header) {
    const EventHeaderView& header = *view.header;
    fmt::format_to(out, "    length      {} (header and {} payload bytes)\n", header.length,
                   header.length >= kEventHeaderSize ? header.length - kEventHeaderSize : 0);
    fmt::format_to(out, "    value       0x{:08X}\n", header.statusCodeValue);
    fmt::format_to(out, "    marker      {}\n", header.marker);
    fmt::format_to(out, "    severity    0x{:02X}\n", header.severity);
    fmt::format_to(out, "    class       0x{:04X}\n", header.eventClass);
    fmt::format_to(out, "    code        0x{:04X}\n", header.eventCode);
    fmt::format_to(out, "    first time  {}\n", Stamp(header.firstTime));
    fmt::format_to(out, "    last time   {}\n", Stamp(header.lastTime));
    fmt::format_to(out, "    count       {}\n", header.count);
    if (view.payload.empty()) {
      fmt::format_to(out, "    payload     none\n");
    } else {
      fmt::format_to(out, "    payload     {} bytes  {}\n", view.payload.size(), Printable(view.payload));
    }
  } else if (record.bytes.size() <= kRecordTagSize) {
    fmt::format_to(out, "    (the tag alone: no header was copied)\n");
  }
  fmt::format_to(out, "    bytes\n");
  WriteHex(out, record.bytes, "      ");
}

void WriteMessage(Out out, const Message& message) {
  // A message carries its own line breaks; one output line shows it.
  std::string_view text = message.text;
  while (!text.empty() && text.front() == '\n') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  fmt::format_to(out, "  message ({}): {}\n", LevelName(message.level), text);
}

void WriteAssertion(Out out, const Assertion& assertion) {
  fmt::format_to(out, "  ASSERT {}({}): {}\n", assertion.file, assertion.line, assertion.expression);
}

// In the order the listener received them.
void WriteDiagnostics(Out out, const Diagnostics& diagnostics) {
  std::size_t message = 0;
  std::size_t assertion = 0;
  for (const Diagnostics::Kind kind : diagnostics.arrival) {
    if (kind == Diagnostics::Kind::kMessage && message < diagnostics.messages.size()) {
      WriteMessage(out, diagnostics.messages[message++]);
    } else if (kind == Diagnostics::Kind::kAssertion && assertion < diagnostics.assertions.size()) {
      WriteAssertion(out, diagnostics.assertions[assertion++]);
    }
  }
  // Whatever the arrival list does not account for (a result put together by hand).
  for (; message < diagnostics.messages.size(); message++) {
    WriteMessage(out, diagnostics.messages[message]);
  }
  for (; assertion < diagnostics.assertions.size(); assertion++) {
    WriteAssertion(out, diagnostics.assertions[assertion]);
  }
}

std::string Status(const std::optional<std::uint32_t>& status, std::string_view missing) {
  return status ? rendering::StatusName(*status) : std::string(missing);
}

void WriteStart(Out out, const StartResult& start) {
  fmt::format_to(out, "Start-up\n");
  WriteClock(out, "clock before", start.clockBefore);
  WriteDiagnostics(out, start.diagnostics);
  WriteClock(out, "clock after", start.clockAfter);
  fmt::format_to(out, "  status        {}, {}\n", Status(start.status, "did not return"),
                 start.registered ? "worker registered" : "worker not registered");
}

void WriteReport(Out out, const ReportResult& report) {
  fmt::format_to(out, "\nReport {}", report.report);
  if (report.repetitions > 1) {
    fmt::format_to(out, " ({} of {})", report.repetition, report.repetitions);
  }
  fmt::format_to(out, ": value 0x{:08X}, type 0x{:08X}, data type {} ({}), size {}, address 0x{:X}\n", report.value,
                 report.type, report.dataType, DataTypeName(report.dataType), report.size, report.address);
  fmt::format_to(out, "  result        {}\n", Status(report.result, "none (the worker did not return)"));
  if (report.records.empty()) {
    fmt::format_to(out, "  no record logged\n");
  }
  for (std::size_t index = 0; index < report.records.size(); index++) {
    WriteRecord(out, index + 1, report.records[index]);
  }
  WriteDiagnostics(out, report.diagnostics);
}

void WriteFault(Out out, const Fault& fault) {
  fmt::format_to(out, "\nFAULT: {}: {}\n", fault.kind, fault.description);
  if (!fault.symbol.empty()) {
    fmt::format_to(out, "  at            {}!{}+0x{:X} (0x{:08X})\n", fault.image, fault.symbol, fault.offset,
                   fault.address);
  } else if (!fault.image.empty()) {
    fmt::format_to(out, "  at            {} (0x{:08X}, no symbol)\n", fault.image, fault.address);
  }
  if (fault.source) {
    fmt::format_to(out, "  source        {}\n", *fault.source);
  }
  if (!fault.instruction.empty()) {
    fmt::format_to(out, "  instruction   {}\n", fault.instruction);
  }
  if (!fault.registers.empty()) {
    fmt::format_to(out, "  registers    ");
    for (const auto& [name, value] : fault.registers) {
      fmt::format_to(out, " {}={:08X}", name, value);
    }
    fmt::format_to(out, "\n");
  }
  if (fault.assertion) {
    fmt::format_to(out, "  after ASSERT  {}({}): {}\n", fault.assertion->file, fault.assertion->line,
                   fault.assertion->expression);
  }
}

void WriteIo(Out out, const std::vector<IoAccess>& accesses) {
  fmt::format_to(out, "\nI/O ({} accesses)\n", accesses.size());
  for (const IoAccess& access : accesses) {
    const double microseconds = static_cast<double>(access.picoseconds) / 1e6;
    const int digits = static_cast<int>(access.width) * 2;
    fmt::format_to(out, "  {:>14.3f} us  {:<6} {}{:<2} 0x{:0{}X} {} 0x{:0{}X}\n", microseconds, access.space,
                   access.write ? "out" : "in", access.width * 8, access.address, access.space == "port" ? 4 : 8,
                   access.write ? "<-" : "->", access.value, digits);
  }
}

}  // namespace

std::string WriteText(const SimulationResult& result) {
  std::string text;
  const Out out(text);
  fmt::format_to(out, "vorel-sim: {} ({})\n\n", result.scenario, result.runner);
  WriteStart(out, result.start);
  for (const ReportResult& report : result.reports) {
    WriteReport(out, report);
  }
  fmt::format_to(out, "\nAt the end\n");
  WriteClock(out, "clock", result.clockAtEnd);
  WriteMachine(out, result.machineAtEnd);
  if (result.breakpoints != 0) {
    fmt::format_to(out, "  breakpoints   {}\n", result.breakpoints);
  }
  if (result.stackDepth) {
    fmt::format_to(out, "  stack depth   {} bytes\n", *result.stackDepth);
  }
  if (result.fault) {
    WriteFault(out, *result.fault);
  }
  if (result.io) {
    WriteIo(out, *result.io);
  }
  return text;
}

}  // namespace vorel::sim
