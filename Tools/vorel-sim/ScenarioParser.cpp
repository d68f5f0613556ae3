/*
 * Turns TOML text into a Scenario that starts out with its default values, which each section
 * reader overwrites only where its table gives a key. LoadScenario reads the file and passes the
 * text to ParseScenario, which parses it, runs ReadScenario over the table and moves the place of
 * any error back to the text as written. Problems leave by exception, so a caller gets a whole
 * scenario or none. Reports are read after the sections, with running totals that hold the replay
 * as a whole to its limits.
 */
#include "Tools/vorel-sim/ScenarioParser.h"

#include <cstdio>
#include <limits>

#include "Hardware/RealTimeClock.h"
#include "Tools/vorel-sim/ScenarioText.h"
#include "Tools/vorel-sim/HexDigit.h"
#include "Tools/vorel-sim/TomlFields.h"

namespace vorel::sim {

namespace {

// TOML integers are signed and 64 bits wide, so these bounds are too: 0xFFFFFFFF stays positive,
// and a value is held to its range before it is cast to the narrower field.
constexpr std::int64_t kByteMaximum = std::numeric_limits<std::uint8_t>::max();
constexpr std::int64_t kWordMaximum = std::numeric_limits<std::uint16_t>::max();
constexpr std::int64_t kDwordMaximum = std::numeric_limits<std::uint32_t>::max();
// A settings offset is 16 bits wide, as the module reads it.
constexpr std::uint32_t kSettingsOffsetMaximum = std::numeric_limits<std::uint16_t>::max();
// The clock's century register holds two BCD digits.
constexpr std::int64_t kLatestClockYear = 9999;

// Line ends count as blanks, so the hex bytes of a multi-line string may run over several lines.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What the clock does not store when a register is written, and the key that
// gives the same instead; empty for a byte the clock keeps.
std::string UnstoredPart(std::uint8_t number, std::uint8_t value) {
  if (number == RTC_REGISTER_C) {
    return "register C (0x0C) is read-only: the clock does not store it, and its flags are the clock's own";
  }
  if (number == RTC_REGISTER_D) {
    return "register D (0x0D) is read-only: the clock does not store it; use 'clock.valid' for its valid bit";
  }
  // Only this one bit is refused: 0x26 is kept, 0xA6 is not.
  if (number == RTC_REGISTER_A && (value & RTC_A_UPDATE_IN_PROGRESS) != 0) {
    return "register A's update-in-progress bit (0x80) is the clock's own and is not stored; use "
           "'clock.update_in_progress_reads' or 'clock.update_stuck'";
  }
  return {};
}

// Goes through the table a second time, after the values are stored, because an error is placed by
// the key as the file spells it and the map holds only numbers.
void RefuseUnstoredRegisters(const TomlFields& fields, const ClockScenario& clock) {
  const std::optional<TomlFields> registers = fields.Section("registers");
  if (!registers) {
    return;
  }
  for (const auto& [key, node] : registers->Entries()) {
    // ReadClock has already read this same table through NumberedTable and stored its entries. The
    // unchecked dereference and at() both rely on that, so this check must stay after that loop.
    const auto number = static_cast<std::uint8_t>(*ParseNumberedKey(key.str()));
    const std::string problem = UnstoredPart(number, clock.registers.at(number));
    if (!problem.empty()) {
      registers->FailAtKey(key.str(), problem);
    }
  }
}

void ReadClock(const TomlFields& document, ClockScenario& clock) {
  const std::optional<TomlFields> fields = document.Section("clock");
  // As in the other section readers, a section left out keeps the defaults its structure was built
  // with.
  if (!fields) {
    return;
  }
  fields->AllowOnly({"time", "format", "valid", "registers", "update_in_progress_reads", "update_stuck"});
  if (const auto time = fields->LocalDateTime("time")) {
    if (time->date.year > kLatestClockYear) {
      fields->FailAtValue("time", "the year is past what the clock holds (9999)");
    }
    clock.time = {time->date.year, time->date.month, time->date.day, time->time.hour, time->time.minute,
                  time->time.second};
  }
  if (const auto format = fields->Choice<ClockFormat>("format", {{"bcd-24h", ClockFormat::kBcd24Hour},
                                                                 {"bcd-12h", ClockFormat::kBcd12Hour},
                                                                 {"binary-24h", ClockFormat::kBinary24Hour},
                                                                 {"binary-12h", ClockFormat::kBinary12Hour}})) {
    clock.format = *format;
  }
  // Falling back on the field's own value keeps the default in one place, the structure's
  // declaration.
  clock.valid = fields->Boolean("valid").value_or(clock.valid);
  for (const auto& [number, value] : fields->NumberedTable("registers", RTC_INDEX_REGISTER_MASK, kByteMaximum)) {
    clock.registers[static_cast<std::uint8_t>(number)] = static_cast<std::uint8_t>(value);
  }
  RefuseUnstoredRegisters(*fields, clock);
  clock.updateInProgressReads = static_cast<std::uint32_t>(
      fields->Integer("update_in_progress_reads", 0, kMaximumUpdateInProgressReads, Base::kDecimal)
          .value_or(clock.updateInProgressReads));
  clock.updateStuck = fields->Boolean("update_stuck").value_or(clock.updateStuck);
}

void ReadAcpiTimer(const TomlFields& document, AcpiTimerScenario& timer) {
  const std::optional<TomlFields> fields = document.Section("acpi_timer");
  if (!fields) {
    return;
  }
  fields->AllowOnly({"running", "start"});
  timer.running = fields->Boolean("running").value_or(timer.running);
  // A start beyond 24 bits is refused, not wrapped: 0x00FFFFFF is the last one taken.
  timer.start = static_cast<std::uint32_t>(fields->Integer("start", 0, kAcpiTimerMask).value_or(timer.start));
}

void ReadController(const TomlFields& document, ControllerScenario& controller) {
  const std::optional<TomlFields> fields = document.Section("controller");
  if (!fields) {
    return;
  }
  fields->AllowOnly({"window", "settings", "settings32"});
  if (const auto window = fields->Choice<ControllerWindow>("window", {{"usable", ControllerWindow::kUsable},
                                                                      {"absent", ControllerWindow::kAbsent},
                                                                      {"no-device", ControllerWindow::kNoDevice},
                                                                      {"probe-fails", ControllerWindow::kProbeFails}})) {
    controller.window = *window;
  }
  // Laid over the map's default entry: the print level selection survives a settings table that
  // does not name its offset, and is replaced by one that does.
  for (const auto& [offset, value] : fields->NumberedTable("settings", kSettingsOffsetMaximum, kByteMaximum)) {
    controller.settings[static_cast<std::uint16_t>(offset)] = static_cast<std::uint8_t>(value);
  }
  // Overlap with the byte settings is not refused here; both maps keep their entries.
  for (const auto& [offset, value] : fields->NumberedTable("settings32", kSettingsOffsetMaximum, kDwordMaximum)) {
    controller.settings32[static_cast<std::uint16_t>(offset)] = static_cast<std::uint32_t>(value);
  }
}

void ReadCmos(const TomlFields& document, CmosScenario& cmos) {
  const std::optional<TomlFields> fields = document.Section("cmos");
  if (!fields) {
    return;
  }
  fields->AllowOnly({"assert_action"});
  // The whole byte range is accepted, not just 0 and 2, because every other value has a meaning as
  // well.
  cmos.assertAction = static_cast<std::uint8_t>(fields->Integer("assert_action", 0, kByteMaximum, Base::kDecimal).value_or(cmos.assertAction));
}

void ReadProcessor(const TomlFields& document, ProcessorScenario& processor) {
  const std::optional<TomlFields> fields = document.Section("processor");
  if (!fields) {
    return;
  }
  fields->AllowOnly({"tsc_hertz"});
  // The range starts at 1, so a file cannot ask for a counter that stands still.
  processor.tscHertz = static_cast<std::uint64_t>(
      fields->Integer("tsc_hertz", 1, static_cast<std::int64_t>(kMaximumTscHertz), Base::kDecimal).value_or(processor.tscHertz));
}

void ReadSelectors(const TomlFields& document, SelectorScenario& selectors) {
  const std::optional<TomlFields> fields = document.Section("selectors");
  if (!fields) {
    return;
  }
  fields->AllowOnly(
       {"clock_index", "extended_bank_index", "pci_address", "super_io_index", "logical_device", "settings_page"});
  // Unlike the other sections there is no default to fall back on: a missing key must stay empty,
  // since that is what tells "keep the power-on value" from an explicit 0.
  const auto byte = [&fields](std::string_view key) -> std::optional<std::uint8_t> {
    if (const auto value = fields->Integer(key, 0, kByteMaximum)) {
      return static_cast<std::uint8_t>(*value);
    }
    return std::nullopt;
  };
  selectors.clockIndex = byte("clock_index");
  selectors.extendedBankIndex = byte("extended_bank_index");
  if (const auto address = fields->Integer("pci_address", 0, kDwordMaximum)) {
    selectors.pciAddress = static_cast<std::uint32_t>(*address);
  }
  selectors.superIoIndex = byte("super_io_index");
  selectors.logicalDevice = byte("logical_device");
  if (const auto page = fields->Integer("settings_page", 0, kWordMaximum)) {
    selectors.settingsPage = static_cast<std::uint16_t>(*page);
  }
}

void ReadFirmware(const TomlFields& document, FirmwareScenario& firmware) {
  const std::optional<TomlFields> fields = document.Section("firmware");
  if (!fields) {
    return;
  }
  fields->AllowOnly({"status_code_handler", "event_log"});
  // "absent" and "refuses" are different cases: a refusing handler is there, but its Register
  // answers EFI_OUT_OF_RESOURCES (see RegisterStatusOf).
  firmware.statusCodeHandler = fields
                                   ->Choice<HandlerPresence>("status_code_handler",
                                                             {{"present", HandlerPresence::kPresent},
                                                              {"absent", HandlerPresence::kAbsent},
                                                              {"refuses", HandlerPresence::kRefuses}})
                                   .value_or(firmware.statusCodeHandler);
  firmware.eventLog = fields
                          ->Choice<EventLogPresence>("event_log", {{"present", EventLogPresence::kPresent},
                                                                   {"absent", EventLogPresence::kAbsent}})
                          .value_or(firmware.eventLog);
}

// Reads one [[report]] table over a fresh ReportScenario. The index counts from 1 and serves only
// to name the report in errors, as in "report[2].size".
ReportScenario ReadReport(const toml::table& table, std::size_t index, const std::string& file) {
  const TomlFields fields(table, "report[" + std::to_string(index) + "]", file);
  fields.AllowOnly({"value", "type", "data_type", "size", "payload", "text", "address", "repeat"});
  ReportScenario report;
  // Needs no mapping back to the file: preparing the text shifts columns within a line but keeps
  // the line breaks.
  report.line = table.source().begin.line;
  report.value = static_cast<std::uint32_t>(fields.Integer("value", 0, kDwordMaximum).value_or(report.value));
  report.type = static_cast<std::uint32_t>(fields.Integer("type", 0, kDwordMaximum).value_or(report.type));
  report.dataType = static_cast<std::uint8_t>(fields.Integer("data_type", 0, kByteMaximum, Base::kDecimal).value_or(report.dataType));
  // Not compared with the payload, so a report may claim 8 bytes and carry 2. When left out it
  // stays empty, and EffectiveSize follows the payload.
  if (const auto size = fields.Integer("size", 0, kWordMaximum, Base::kDecimal)) {
    report.size = static_cast<std::uint16_t>(*size);
  }
  const std::optional<std::string> payload = fields.String("payload");
  const std::optional<std::string> text = fields.String("text");
  // Tests whether the keys are there, not what they hold: an empty payload beside a text is
  // refused too.
  if (payload && text) {
    fields.FailAtKey("text", "a report has a payload or a text, not both");
  }
  if (payload) {
    // An empty string is a valid list of no bytes and leaves the payload empty; only malformed
    // text fails.
    const auto bytes = ParseHexBytes(*payload);
    if (!bytes) {
      fields.FailAtValue("payload", "expected hex bytes such as \"05 41 42 00\"");
    }
    report.payload = *bytes;
  }
  if (text) {
    if (text->find('\0') != std::string::npos) {
      fields.FailAtValue("text", "a text holds no zero byte; its terminating zero is added");
    }
    // Copies UTF-8 bytes, not characters: U+00E9 becomes C3 A9 00, three bytes. An empty text
    // still gives one byte, the zero.
    report.payload.assign(text->begin(), text->end());
    report.payload.push_back(0);
  }
  // The added zero counts, so a text has at most 1023 bytes of its own where a payload has 1024.
  // The limit also keeps the length within the 16 bits EffectiveSize casts it to.
  if (report.payload.size() > kMaximumPayloadBytes) {
    fields.FailAtValue(payload ? "payload" : "text",
                       std::to_string(report.payload.size()) + " bytes is more than a report carries (" +
                           std::to_string(kMaximumPayloadBytes) + ")");
  }
  // The signed TOML integer ends the range at 0x7FFFFFFFFFFFFFFF. An explicit 0 differs from a
  // missing key: PlanReplay then passes address 0 even when the report has a payload.
  if (const auto address = fields.Integer("address", 0, std::numeric_limits<std::int64_t>::max())) {
    report.address = static_cast<std::uint64_t>(*address);
  }
  report.repeat = static_cast<std::uint32_t>(fields.Integer("repeat", 1, kMaximumRepeat, Base::kDecimal).value_or(report.repeat));
  return report;
}

}  // namespace

// A blank advances by one character and a pair of digits by two, so blanks cannot split a byte:
// "05 41" gives two bytes, "0 5" and "054" give nothing. Blank text gives an empty list, which is
// not a failure.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  while (at < text.size()) {
    if (IsBlank(text[at])) {
      at++;
      continue;
    }
    // The length is tested first, so a lone last digit is refused without reading past the end.
    if (at + 1 >= text.size() || HexDigitValue(text[at]) < 0 || HexDigitValue(text[at + 1]) < 0) {
      return std::nullopt;
    }
    // The shift binds tighter than the or: "41" gives 4 << 4 | 1, which is 0x41.
    bytes.push_back(static_cast<std::uint8_t>(HexDigitValue(text[at]) << 4 | HexDigitValue(text[at + 1])));
    at += 2;
  }
  return bytes;
}

// The scenario a TOML document describes; errors placed as the reader placed them.
Scenario ReadScenario(const toml::table& document, const std::string& source) {
  Scenario scenario;
  scenario.source = source;
  const TomlFields fields(document, "", source);
  fields.AllowOnly({"clock", "controller", "cmos", "acpi_timer", "processor", "selectors", "firmware", "report"});
  // The sections do not depend on each other; their order decides only which of several errors is
  // reported first.
  ReadClock(fields, scenario.clock);
  ReadController(fields, scenario.controller);
  ReadCmos(fields, scenario.cmos);
  ReadAcpiTimer(fields, scenario.acpiTimer);
  ReadProcessor(fields, scenario.processor);
  ReadSelectors(fields, scenario.selectors);
  ReadFirmware(fields, scenario.firmware);
  // With no report array the list stays empty and the scenario is still valid.
  if (const toml::array* reports = fields.TableArray("report")) {
    if (reports->size() > kMaximumReports) {
      fields.FailAtValue("report", std::to_string(reports->size()) + " reports is more than a scenario holds (" +
                                       std::to_string(kMaximumReports) + ")");
    }
    // Both totals are checked after each report, so the error names the one that crosses the
    // limit, and the count cannot pass 2000 + 1000 before it is caught.
    std::uint32_t replayed = 0;
    std::uint64_t payloadBytes = 0;
    for (std::size_t index = 0; index < reports->size(); index++) {
      const toml::table& table = *reports->get(index)->as_table();
      // The reference points into the vector and holds only until the next emplace_back, so it
      // must not outlive this turn of the loop.
      const ReportScenario& report = scenario.reports.emplace_back(ReadReport(table, index + 1, source));
      replayed += report.repeat;
      // 117 repetitions of 1024 bytes make 119808 and fit; 118 make 120832 and do not.
      payloadBytes += static_cast<std::uint64_t>(report.repeat) * report.payload.size();
      const TomlFields fields(table, "report[" + std::to_string(index + 1) + "]", source);
      if (replayed > kMaximumReplayedReports) {
        fields.FailAtKey("repeat", "the scenario would make more than " + std::to_string(kMaximumReplayedReports) +
                                       " reports in all");
      }
      if (payloadBytes > kMaximumReplayedPayloadBytes) {
        // Only a report that has bytes can push the total over, so one without a payload key must
        // have a text.
        fields.FailAtKey(table.contains("payload") ? "payload" : "text",
                         "the scenario's payloads would come to more than " +
                             std::to_string(kMaximumReplayedPayloadBytes) + " bytes in all, repetitions counted");
      }
    }
  }
  return scenario;
}

Scenario ParseScenario(std::string_view text, const std::string& source) {
  // Stays outside the try because its errors already carry the file's own columns; Placed would
  // shift them a second time. Errors from ReadScenario still have columns of the prepared text,
  // where escaped characters take more room, and do need the mapping.
  const TomlDocument document = ParseTomlText(text, source);
  try {
    return ReadScenario(document.Table(), source);
  } catch (const ScenarioError& error) {
    throw document.Placed(error);
  }
}

// The size limit applies before the file is read into memory, and the path as given names the
// scenario in errors.
Scenario LoadScenario(const std::filesystem::path& path) {
  return ParseScenario(ReadTomlFileText(path, "scenario file", kMaximumScenarioFileBytes), path.string());
}

}  // namespace vorel::sim
