/*
 * Builds a run's JSON from the bottom up: small functions each turn one part of a SimulationResult
 * into a value, ToJson joins them, and DumpJson makes the text. Keys come out in the order they
 * are inserted, so reordering an initializer changes the output. Most absent values are written as
 * null, but the io lists and a fault's source are left out altogether. DecodedRecord needs only a
 * record's bytes, so it also works without a run.
 */
#include "Tools/vorel-sim/JsonReport.h"

#include <cstdio>

#include "Hardware/RealTimeClock.h"
#include "Platform/Rendering/DiagnosticText.h"
#include "Platform/Rendering/EventRecordView.h"
#include "Tools/vorel-sim/IoTrace.h"
#include "Tools/vorel-sim/RecordText.h"

namespace vorel::sim {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kIndent = 2;
constexpr char kHexDigits[] = "0123456789abcdef";

// Gives the status by name, or null where no status was returned. Both branches are made Json
// because the conditional needs one common type.
Json Status(const std::optional<std::uint32_t>& status) {
  return status ? Json(rendering::StatusName(*status)) : Json(nullptr);
}

// The buffer holds four characters and the terminator, enough for register numbers up to 0xff; 10
// becomes 0x0a.
std::string RegisterKey(unsigned number) {
  char key[sizeof("0x00")];
  std::snprintf(key, sizeof(key), "0x%02x", number);
  return key;
}

// Each register as two hex digits, as the clock holds it (BCD reads as written).
Json Clock(const ClockRegisters& clock) {
  Json registers = Json::object();
  for (unsigned number = 0; number < clock.timeAndControl.size(); number++) {
    // A span of one byte gives two digits, so a register holding 0x59 is written as the string 59,
    // not as the number 89.
    registers[RegisterKey(number)] = LowercaseHex(std::span(&clock.timeAndControl[number], 1));
  }
  // The century is kept apart from the other registers in ClockRegisters, so it is added last
  // under its own register number.
  registers[RegisterKey(RTC_CENTURY)] = LowercaseHex(std::span(&clock.century, 1));
  return registers;
}

// A run that has no machine state gives null here, so the key is still present in the document.
Json Machine(const std::optional<MachineState>& state) {
  if (!state) {
    return nullptr;
  }
  const MachineState& machine = *state;
  return {{"clock_index", machine.clockIndex},
          {"extended_bank_index", machine.extendedBankIndex},
          {"pci_address", machine.pciAddress},
          {"super_io_index", machine.superIoIndex},
          {"logical_device", machine.logicalDevice},
          {"settings_page", machine.settingsPage},
          {"probe_location", LowercaseHex(machine.probeLocation)}};
}

Json Messages(const std::vector<Message>& messages) {
  Json list = Json::array();
  for (const Message& message : messages) {
    list.push_back({{"level", message.level}, {"format", message.format}, {"text", message.text}});
  }
  return list;
}

Json Assertions(const std::vector<AssertionText>& assertions) {
  Json list = Json::array();
  for (const AssertionText& assertion : assertions) {
    list.push_back({{"file", assertion.file}, {"line", assertion.line}, {"expression", assertion.expression}});
  }
  return list;
}

Json Records(const std::vector<LoggedRecord>& records) {
  Json list = Json::array();
  for (const LoggedRecord& record : records) {
    Json entry = {{"kind", record.kind}, {"size", record.bytes.size()}, {"bytes", LowercaseHex(record.bytes)}};
    // Decoded from the same bytes that the entry gives as hex, so a reader can check one against
    // the other, and a record too short to decode still shows what it held.
    entry["decoded"] = DecodedRecord(record.bytes);
    list.push_back(std::move(entry));
  }
  return list;
}

// The result case leaves the switch and shares the final return, which also covers a value outside
// the enumeration.
const char* EventKind(StageEvent::Kind kind) {
  switch (kind) {
    case StageEvent::Kind::kMessage:
      return "message";
    case StageEvent::Kind::kAssertion:
      return "assertion";
    case StageEvent::Kind::kRecord:
      return "record";
    case StageEvent::Kind::kResult:
      break;
  }
  return "result";
}

// The stage's events in order: each names its entry of the stage's "records",
// "messages" or "assertions" by index, and the result says what was returned.
// A machine without virtual time gives null picoseconds.
Json Events(const std::vector<StageEvent>& events, const std::optional<std::uint32_t>& result) {
  Json list = Json::array();
  for (const StageEvent& event : events) {
    Json entry = {{"picoseconds", event.picoseconds ? Json(*event.picoseconds) : Json(nullptr)},
                  {"kind", EventKind(event.kind)}};
    // A result has no list to point into, so it carries the stage's status, which may be null; the
    // other kinds carry an index and no status.
    if (event.kind == StageEvent::Kind::kResult) {
      entry["status"] = Status(result);
    } else {
      entry["index"] = event.index;
    }
    list.push_back(std::move(entry));
  }
  return list;
}

// The same status goes in twice, as the stage's own and as that of its result event, so the two
// cannot differ.
Json Start(const StartResult& start) {
  return {{"status", Status(start.status)},
          {"registered", start.registered},
          {"clock_before", Clock(start.clockBefore)},
          {"clock_after", Clock(start.clockAfter)},
          {"messages", Messages(start.diagnostics.messages)},
          {"assertions", Assertions(start.diagnostics.assertions)},
          {"events", Events(start.events, start.status)}};
}

Json Report(const ReportResult& report) {
  return {{"report", report.report},
          {"repetition", report.repetition},
          {"value", report.value},
          {"type", report.type},
          {"data_type", report.dataType},
          {"size", report.size},
          {"address", report.address},
          {"result", Status(report.result)},
          {"records", Records(report.records)},
          {"messages", Messages(report.diagnostics.messages)},
          {"assertions", Assertions(report.diagnostics.assertions)},
          {"events", Events(report.events, report.result)}};
}

// A run without a fault gives null. Otherwise every key is written, with assertion null when none
// is attached; only source depends on the fault having one.
Json FaultJson(const std::optional<Fault>& fault) {
  if (!fault) {
    return nullptr;
  }
  Json registers = Json::object();
  // The registers keep the order in which the fault lists them, and an empty list gives an empty
  // object.
  for (const auto& [name, value] : fault->registers) {
    registers[name] = value;
  }
  Json assertion = nullptr;
  if (fault->assertion) {
    assertion = {{"file", fault->assertion->file},
                 {"line", fault->assertion->line},
                 {"expression", fault->assertion->expression}};
  }
  Json document = {{"kind", fault->kind},
                   {"description", fault->description},
                   {"image", fault->image},
                   {"symbol", fault->symbol},
                   {"offset", fault->offset},
                   {"address", fault->address},
                   {"instruction", fault->instruction},
                   {"registers", registers},
                   {"assertion", assertion}};
  if (fault->source) {
    document["source"] = *fault->source;
  }
  return document;
}

Json Io(const std::vector<IoAccess>& accesses) {
  Json list = Json::array();
  for (const IoAccess& access : accesses) {
    list.push_back({{"picoseconds", access.picoseconds},
                    {"space", access.space},
                    {"address", access.address},
                    {"width", access.width},
                    {"direction", access.write ? "write" : "read"},
                    {"value", access.value},
                    {"target", AccessTarget(access)}});
  }
  return list;
}

// The stage's accesses, where the trace was asked for.
void AddIo(Json& stage, const std::vector<IoAccess>& accesses, bool traced) {
  // Without a trace the key is missing rather than an empty list, so a reader can tell a run that
  // was not traced from a stage without accesses.
  if (traced) {
    stage["io"] = Io(accesses);
  }
}

// Every stage's accesses in one list, in order, for readers of the whole run.
Json AllIo(const SimulationResult& result) {
  // The start comes first and the reports follow in their order, without sorting by time. With
  // three accesses in the start and two in the only report, the list has five entries, and the
  // report's begin at index 3.
  std::vector<IoAccess> all = result.start.io;
  for (const ReportResult& report : result.reports) {
    all.insert(all.end(), report.io.begin(), report.io.end());
  }
  return Io(all);
}

}  // namespace

std::string LowercaseHex(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // The high half comes first: 0x3F gives 3 and then f. Both halves are at most 15, so they stay
    // within the digit table, and no bytes give an empty string.
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

Json ToJson(const SimulationResult& result) {
  Json reports = Json::array();
  for (const ReportResult& report : result.reports) {
    reports.push_back(Report(report));
    // The report is already in the array, so its accesses are added to the element there; adding
    // them to a separate copy would lose them.
    AddIo(reports.back(), report.io, result.ioTraced);
  }
  Json start = Start(result.start);
  // Has to come before the document is built, since the document takes a copy of start.
  AddIo(start, result.start.io, result.ioTraced);
  Json document = {{"runner", result.runner},
                   {"scenario", result.scenario},
                   {"start", start},
                   {"reports", reports},
                   {"clock", Clock(result.clockAtEnd)},
                   {"machine", Machine(result.machineAtEnd)},
                   {"fault", FaultJson(result.fault)},
                   {"breakpoints", result.breakpoints},
                   {"stack_depth", result.stackDepth ? Json(*result.stackDepth) : Json(nullptr)}};
  if (result.ioTraced) {
    // In a traced run each access therefore appears twice, once in its stage and once in this list
    // for the whole run.
    document["io"] = AllIo(result);
  }
  return document;
}

Json DecodedRecord(std::span<const std::uint8_t> bytes) {
  const EventRecordView view = ReadEventRecord(bytes);
  // The six bytes are given as plain numbers just as the record holds them, with no conversion
  // from BCD: a byte 0x23 is written as 35.
  const auto stamp = [](const EventStamp& time) {
    return Json{{"century", time[0]}, {"year", time[1]}, {"month", time[2]},
                {"day", time[3]},     {"hour", time[4]}, {"minute", time[5]}};
  };
  Json decoded = {{"tag", view.tag ? Json(*view.tag) : Json(nullptr)}};
  // A record cut off within its header may still have a tag; header and payload are then both
  // null, unlike a complete record with an empty payload, which has size 0.
  if (!view.header) {
    decoded["header"] = nullptr;
    decoded["payload"] = nullptr;
    return decoded;
  }
  const EventHeaderView& header = *view.header;
  const std::optional<std::string> text = PayloadText(view.payload);
  decoded["header"] = {{"length", header.length},
                       {"value", header.statusCodeValue},
                       {"marker", header.marker},
                       {"severity", header.severity},
                       {"class", header.eventClass},
                       {"code", header.eventCode},
                       {"first_time", stamp(header.firstTime)},
                       {"last_time", stamp(header.lastTime)},
                       {"count", header.count}};
  // The size and hex are always given here; text is null when PayloadText finds none, so the bytes
  // are never lost.
  decoded["payload"] = {{"size", view.payload.size()},
                        {"hex", LowercaseHex(view.payload)},
                        {"text", text ? Json(*text) : Json(nullptr)}};
  return decoded;
}

std::string DumpJson(const Json& document) {
  // Text from guest memory may hold bytes that are not UTF-8: shown replaced, never a failure.
  return document.dump(kIndent, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string WriteJson(const SimulationResult& result) { return DumpJson(ToJson(result)); }

}  // namespace vorel::sim
