/*
 * Turns a finished run into one string at one of three levels of detail: the summary line alone,
 * the records with any fault, or the full account from start-up through the reports to the end
 * state. In the full account the start-up and each report go through WriteStageEvents, which
 * follows the stage's event list and then adds what that list left out. The writers append to the
 * same string through the output iterator they are given, so the order of the calls is the order
 * of the text. The result is only read.
 */
#include "Tools/vorel-sim/TextReport.h"

#include <fmt/format.h>

#include <algorithm>

#include "Hardware/RealTimeClock.h"
#include "Platform/Rendering/DiagnosticText.h"
#include "RecordLayout.h"
#include "Tools/vorel-sim/ClockText.h"
#include "Tools/vorel-sim/IoTrace.h"
#include "Tools/vorel-sim/ProfileText.h"
#include "Tools/vorel-sim/RecordText.h"

namespace vorel::sim {

namespace {

using Out = TextOut;

// The level is compared whole, not bit by bit: a mask that joins DEBUG_ERROR with another bit
// matches neither name and is shown as eight hex digits.
std::string LevelName(std::uint32_t level) {
  if (level == DEBUG_ERROR) {
    return "error";
  }
  if (level == DEBUG_INFO) {
    return "info";
  }
  return fmt::format("0x{:08X}", level);
}

void WriteClock(Out out, std::string_view label, const ClockRegisters& clock) {
  const auto& r = clock.timeAndControl;
  fmt::format_to(out, "  {:<14}{}  ({})\n", label, ClockTimeText(clock), ClockFormText(clock));
  // The arguments must stay in the order of the labels in the format. Registers 01, 03, 05 and 06
  // (the alarm and the day of the week) are left out, and the century comes from its own field
  // because 0x32 lies outside the 0x0E bytes of the array.
  fmt::format_to(out,
                 "  {:<14}00={:02X} 02={:02X} 04={:02X} 07={:02X} 08={:02X} 09={:02X} 32={:02X}  "
                 "A={:02X} B={:02X} C={:02X} D={:02X}\n",
                 "  registers", r[RTC_SECONDS], r[RTC_MINUTES], r[RTC_HOURS], r[RTC_DAY_OF_MONTH], r[RTC_MONTH],
                 r[RTC_YEAR], clock.century, r[RTC_REGISTER_A], r[RTC_REGISTER_B], r[RTC_REGISTER_C],
                 r[RTC_REGISTER_D]);
}

void WriteMachine(Out out, const std::optional<MachineState>& state) {
  // An absent state still gets a line, so that a reader does not take the missing selectors for
  // zeros.
  if (!state) {
    fmt::format_to(out, "  {:<14}not read back on this machine\n", "selectors");
    return;
  }
  const MachineState& machine = *state;
  fmt::format_to(out, "  {:<14}clock 0x{:02X}, extended bank 0x{:02X}, PCI address 0x{:08X}\n", "index ports",
                 machine.clockIndex, machine.extendedBankIndex, machine.pciAddress);
  fmt::format_to(out, "  {:<14}index 0x{:02X}, logical device 0x{:02X}, settings page 0x{:04X}\n", "super-I/O",
                 machine.superIoIndex, machine.logicalDevice, machine.settingsPage);
  const auto& probe = machine.probeLocation;
  fmt::format_to(out, "  {:<14}settings 0x2D..0x30 = {:02x} {:02x} {:02x} {:02x}\n", "probe bytes", probe[0], probe[1],
                 probe[2], probe[3]);
}

// `at` is the event's virtual time and a gap, or empty for a line without one.
void WriteMessage(Out out, std::string_view at, const Message& message, const TextStyle& style) {
  // A message carries its own line breaks; one output line shows it.
  std::string_view text = message.text;
  // Only line breaks at the two ends go: "\nReady\n" is shown as "Ready". The empty test comes
  // first because a text of nothing but breaks is used up here, and front() needs a character.
  while (!text.empty() && text.front() == '\n') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  const std::string line = fmt::format("message ({}): {}", LevelName(message.level), text);
  // Only the painted part carries the style; the indent and the time stay plain. The test is the
  // same whole comparison as in LevelName, so exactly the messages labelled "error" are painted.
  fmt::format_to(out, "  {}{}\n", at, message.level == DEBUG_ERROR ? style.Paint(Tone::kWarning, line) : line);
}

void WriteAssertion(Out out, std::string_view at, const AssertionText& assertion, const TextStyle& style) {
  fmt::format_to(out, "  {}{}\n", at,
                 style.Paint(Tone::kWarning,
                             fmt::format("ASSERT {}({}): {}", assertion.file, assertion.line, assertion.expression)));
}

// The index counts from 0 as in the events, the heading from 1: record 0 appears as number 1.
void WriteRecord(Out out, std::string_view at, std::size_t index, const LoggedRecord& record, const TextStyle& style) {
  WriteRecordText(out, std::string(at) + LogCallHeading(index + 1, record.kind, record.bytes.size()), record.bytes,
                  style);
}

// What a stage shows: its records (none at start-up), its diagnostics, its
// events, and the line of its result.
struct StageView {
  // The three lists are references, so a view must not outlive the result it was made from.
  // Callers fill the fields by position, which makes their order part of the contract.
  const std::vector<LoggedRecord>& records;
  const Diagnostics& diagnostics;
  const std::vector<StageEvent>& events;
  std::string resultLine;
};

// The stage's events in the order they happened, each after its virtual time
// where the machine keeps one; then, without a time, whatever the events do not
// account for (a result put together by hand, a stage cut short by a fault
// before it returned).
void WriteStageEvents(Out out, const StageView& stage, const TextStyle& style) {
  // One flag per entry, set when the entry is written, lets the later passes print just the
  // remainder. With messages 0 and 1 and an event for message 0 alone, the event loop writes
  // message 0 and a later pass writes message 1 without a time.
  std::vector<bool> recordShown(stage.records.size());
  std::vector<bool> messageShown(stage.diagnostics.messages.size());
  std::vector<bool> assertionShown(stage.diagnostics.assertions.size());
  bool resultShown = false;
  for (const StageEvent& event : stage.events) {
    // The gap belongs to the time, so an untimed event starts right at the indent.
    const std::string at = event.picoseconds ? VirtualTimeText(*event.picoseconds) + "  " : "";
    switch (event.kind) {
      case StageEvent::Kind::kRecord:
        // An event whose index is past the end of its list is skipped, here and in the two cases
        // below; it writes nothing and sets no flag.
        if (event.index < stage.records.size()) {
          WriteRecord(out, at, event.index, stage.records[event.index], style);
          recordShown[event.index] = true;
        }
        break;
      case StageEvent::Kind::kMessage:
        if (event.index < stage.diagnostics.messages.size()) {
          WriteMessage(out, at, stage.diagnostics.messages[event.index], style);
          messageShown[event.index] = true;
        }
        break;
      case StageEvent::Kind::kAssertion:
        if (event.index < stage.diagnostics.assertions.size()) {
          WriteAssertion(out, at, stage.diagnostics.assertions[event.index], style);
          assertionShown[event.index] = true;
        }
        break;
      case StageEvent::Kind::kResult:
        fmt::format_to(out, "  {}{}\n", at, stage.resultLine);
        resultShown = true;
        break;
    }
  }
  for (std::size_t index = 0; index < stage.records.size(); index++) {
    if (!recordShown[index]) {
      WriteRecord(out, "", index, stage.records[index], style);
    }
  }
  // The diagnostics in the order the listener received them.
  std::size_t message = 0;
  std::size_t assertion = 0;
  // The counters advance for entries already shown too, because each arrival stands for the next
  // entry of its kind. With arrivals message, assertion, message and only message 0 shown, the
  // first is passed over, then assertion 0 and message 1 are written.
  for (const Diagnostics::Kind kind : stage.diagnostics.arrival) {
    if (kind == Diagnostics::Kind::kMessage && message < messageShown.size()) {
      if (!messageShown[message]) {
        WriteMessage(out, "", stage.diagnostics.messages[message], style);
      }
      messageShown[message++] = true;
    } else if (kind == Diagnostics::Kind::kAssertion && assertion < assertionShown.size()) {
      if (!assertionShown[assertion]) {
        WriteAssertion(out, "", stage.diagnostics.assertions[assertion], style);
      }
      assertionShown[assertion++] = true;
    }
  }
  // Catches messages the arrival list does not mention, as the loop below does for assertions.
  // Their order relative to each other is no longer known, so messages come first.
  for (std::size_t index = 0; index < messageShown.size(); index++) {
    if (!messageShown[index]) {
      WriteMessage(out, "", stage.diagnostics.messages[index], style);
    }
  }
  for (std::size_t index = 0; index < assertionShown.size(); index++) {
    if (!assertionShown[index]) {
      WriteAssertion(out, "", stage.diagnostics.assertions[index], style);
    }
  }
  // Without a result event the line goes last, after the leftovers, so each stage still states how
  // it ended.
  if (!resultShown) {
    fmt::format_to(out, "  {}\n", stage.resultLine);
  }
}

// The stage's accesses, one aligned row each.
void WriteIo(Out out, const std::vector<IoAccess>& accesses, const TextStyle& style) {
  fmt::format_to(out, "  {}\n", style.Paint(Tone::kHeading, "I/O (" + Counted(accesses.size(), "access", "accesses") + ")"));
  for (const IoAccess& access : accesses) {
    fmt::format_to(out, "    {}\n", TraceLine(access));
  }
}

std::string StartStatus(const StartResult& start) {
  return start.status ? rendering::StatusName(*start.status) : "did not return";
}

std::string ReportHeading(const ReportResult& report) {
  std::string heading = fmt::format("Report {}", report.report);
  if (report.repetitions > 1) {
    heading += fmt::format(", repetition {} of {}", report.repetition, report.repetitions);
  }
  return heading;
}

std::string ReportRequest(const ReportResult& report) {
  return fmt::format("value 0x{:08X}, type 0x{:08X}, data type {} ({}), size {}, address 0x{:X}", report.value,
                     report.type, report.dataType, DataTypeName(report.dataType), report.size, report.address);
}

std::string WorkerResult(const ReportResult& report, bool registered) {
  // A returned value decides first. Without one, `registered` separates a worker that was called
  // and did not come back from one that was never called.
  if (report.result) {
    return rendering::StatusName(*report.result);
  }
  return registered ? "none: the worker did not return" : "no worker registered: not called";
}

void WriteRecords(Out out, const ReportResult& report, const TextStyle& style) {
  for (std::size_t index = 0; index < report.records.size(); index++) {
    WriteRecord(out, "", index, report.records[index], style);
  }
}

void WriteStart(Out out, const StartResult& start, bool traced, const TextStyle& style) {
  fmt::format_to(out, "{}\n", style.Paint(Tone::kHeading, "Start-up"));
  WriteClock(out, "clock before", start.clockBefore);
  // The start-up has no records of its own, and the view needs a list to refer to that lives
  // through the call.
  const std::vector<LoggedRecord> noRecords;
  WriteStageEvents(out,
                   {noRecords, start.diagnostics, start.events,
                    fmt::format("status        {}, {}", StartStatus(start),
                                start.registered ? "worker registered" : "worker not registered")},
                   style);
  WriteClock(out, "clock after", start.clockAfter);
  if (traced) {
    WriteIo(out, start.io, style);
  }
}

void WriteReport(Out out, const ReportResult& report, bool registered, bool traced, const TextStyle& style) {
  fmt::format_to(out, "\n{}: {}\n", style.Paint(Tone::kHeading, ReportHeading(report)), ReportRequest(report));
  // Said outright because WriteStageEvents prints nothing for an empty record list.
  if (report.records.empty()) {
    fmt::format_to(out, "  records       none logged\n");
  }
  WriteStageEvents(out,
                   {report.records, report.diagnostics, report.events,
                    fmt::format("result        {}", WorkerResult(report, registered))},
                   style);
  if (traced) {
    WriteIo(out, report.io, style);
  }
}

void WriteFault(Out out, const Fault& fault, const TextStyle& style) {
  fmt::format_to(out, "\n{}\n", style.Paint(Tone::kFault, fmt::format("FAULT: {}: {}", fault.kind, fault.description)));
  // The place is given as exactly as it is known: image, symbol and offset, else the image and
  // address, else no line at all. Offset 0x1C in symbol F of image M starts "M!F+0x1C".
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
    // The label is one column shorter than the others because each register brings its own leading
    // space.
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

void WriteEnd(Out out, const SimulationResult& result, const TextStyle& style) {
  fmt::format_to(out, "\n{}\n", style.Paint(Tone::kHeading, "At the end"));
  WriteClock(out, "clock", result.clockAtEnd);
  WriteMachine(out, result.machineAtEnd);
  // A zero count is left out, while a stack depth of 0 is still printed: there the optional, not
  // the number, says whether it was measured.
  if (result.breakpoints != 0) {
    fmt::format_to(out, "  breakpoints   {}\n", result.breakpoints);
  }
  if (result.stackDepth) {
    fmt::format_to(out, "  stack depth   {}\n", Counted(*result.stackDepth, "byte"));
  }
}

// Records and the fault alone: each report that logged something, under its heading.
void WriteRecordsOnly(Out out, const SimulationResult& result, const TextStyle& style) {
  // The blank line goes between reports, not above the first one written, which need not be the
  // first report of the run.
  bool first = true;
  for (const ReportResult& report : result.reports) {
    if (report.records.empty()) {
      continue;
    }
    fmt::format_to(out, "{}{}: {}\n", first ? "" : "\n", style.Paint(Tone::kHeading, ReportHeading(report)),
                   ReportRequest(report));
    WriteRecords(out, report, style);
    first = false;
  }
  if (result.fault) {
    WriteFault(out, *result.fault, style);
  }
}

// Whether the run's events are all untimed: a machine that keeps no virtual time.
bool EventsUntimed(const SimulationResult& result) {
  bool any = false;
  // An empty list counts as untimed, so `any` records whether a list had events at all; a run
  // without events must not be announced as untimed.
  const auto untimed = [&any](const std::vector<StageEvent>& events) {
    any = any || !events.empty();
    return std::none_of(events.begin(), events.end(), [](const StageEvent& event) { return event.picoseconds; });
  };
  return untimed(result.start.events) &&
         std::all_of(result.reports.begin(), result.reports.end(),
                     [&untimed](const ReportResult& report) { return untimed(report.events); }) &&
         any;
}

// Adds the start-up's count to those of the reports. The counter is a plain function pointer, so
// the lambdas passed in cannot capture anything.
std::size_t Total(const SimulationResult& result, std::size_t (*count)(const Diagnostics&)) {
  std::size_t total = count(result.start.diagnostics);
  for (const ReportResult& report : result.reports) {
    total += count(report.diagnostics);
  }
  return total;
}

}  // namespace

std::string SummaryLine(const SimulationResult& result) {
  // Records are summed over the reports alone, since a start-up result holds none. Two reports
  // with 3 and 0 records count as 2 reports and 3 records.
  std::size_t records = 0;
  for (const ReportResult& report : result.reports) {
    records += report.records.size();
  }
  const std::size_t messages = Total(result, [](const Diagnostics& d) { return d.messages.size(); });
  const std::size_t assertions = Total(result, [](const Diagnostics& d) { return d.assertions.size(); });
  return fmt::format("{}{} made, {} logged, {}, {}, {}", kSummaryOpening, Counted(result.reports.size(), "report"),
                     Counted(records, "record"), Counted(messages, "message"), Counted(assertions, "assertion"),
                     result.fault ? "fault " + result.fault->kind : std::string("no fault"));
}

std::string WriteText(const SimulationResult& result, const TextOptions& options) {
  std::string text;
  // Writes into `text`, so formatted output and direct appends, such as the profile below, can be
  // mixed and land in call order.
  const Out out(text);
  const TextStyle& style = options.style;
  const std::string summary =
      result.fault ? style.Paint(Tone::kFault, SummaryLine(result)) : style.Paint(Tone::kHeading, SummaryLine(result));
  switch (options.detail) {
    case TextDetail::kSummary:
      return summary + "\n";
    case TextDetail::kRecordsOnly:
      WriteRecordsOnly(out, result, style);
      // A fault with no record before it needs no blank line above it.
      return text.starts_with('\n') ? text.substr(1) : text;
    case TextDetail::kFull:
      break;
  }
  fmt::format_to(out, "vorel-sim: {} ({})\n", result.scenario, result.runner);
  if (EventsUntimed(result)) {
    fmt::format_to(out, "  no virtual time on this machine: each stage's events in the order they came, untimed\n");
  }
  fmt::format_to(out, "\n");
  WriteStart(out, result.start, result.ioTraced, style);
  for (const ReportResult& report : result.reports) {
    WriteReport(out, report, result.start.registered, result.ioTraced, style);
  }
  WriteEnd(out, result, style);
  // The fault follows the end state and the optional profile follows the fault, so the summary
  // stays the last line of the full text.
  if (result.fault) {
    WriteFault(out, *result.fault, style);
  }
  if (options.profile) {
    text += WriteProfile(result);
  }
  fmt::format_to(out, "\n{}\n", summary);
  return text;
}

}  // namespace vorel::sim
