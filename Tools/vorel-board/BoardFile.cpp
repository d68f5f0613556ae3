/*
 * Turns the TOML text of a board description into a checked BoardFile and finds that file by board
 * name. LoadBoardFile reads the text, ParseBoardFile parses it, and ReadBoard passes the document
 * to one reader each for settings, hardware and events. Settings and hardware keys are optional
 * and fall back on the defaults of their structs, while at least one event row is required. The
 * first broken rule ends the reading with a ScenarioError, which ParseBoardFile passes through the
 * document's Placed before it reaches the caller.
 */
#include "Tools/vorel-board/BoardFile.h"

#include <algorithm>
#include <limits>
#include <map>

#include "Tools/vorel-sim/ScenarioText.h"
#include "Tools/vorel-sim/TomlFields.h"

namespace vorel::board {

namespace {

using sim::Base;
using sim::ScenarioError;
using sim::TomlFields;

// The limits are signed 64-bit, like TOML integers, so the dword maximum of 4294967295 fits and a
// negative input can be compared without wrapping.
constexpr std::int64_t kByteMaximum = std::numeric_limits<std::uint8_t>::max();
constexpr std::int64_t kWordMaximum = std::numeric_limits<std::uint16_t>::max();
constexpr std::int64_t kDwordMaximum = std::numeric_limits<std::uint32_t>::max();
// PCI: 32 devices on a bus, 8 functions in a device.
constexpr std::int64_t kPciDeviceMaximum = 31;
constexpr std::int64_t kPciFunctionMaximum = 7;
// The power-management timer is the dword port at base + 8: it must be aligned
// and lie below the top of the 64 KiB port space.
constexpr std::uint16_t kAcpiTimerOffset = 8;
constexpr std::uint16_t kDwordPortAlignment = 4;
// 65536 - 8 - 4 = 65524 (0xFFF4). At that base the timer occupies 0xFFFC to 0xFFFF, the last dword
// of the port space.
constexpr std::int64_t kAcpiBaseMaximum = kWordMaximum + 1 - kAcpiTimerOffset - kDwordPortAlignment;
constexpr std::int64_t kNarrowTimerWidth = 24;
constexpr std::int64_t kWideTimerWidth = 32;
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

std::string Hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  // The loop body runs before the test so that 0 gives "0x0". Digits come out lowest first and are
  // inserted at the front: 31 yields F, then 1, hence "0x1F".
  do {
    digits.insert(digits.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return "0x" + digits;
}

// Leaves the value alone when the key is absent, which is how defaults survive. The cast narrows
// silently, so the caller's maximum must fit the type of the field.
template <typename Value>
void ReadInto(const TomlFields& fields, std::string_view key, Value& value, std::int64_t minimum,
              std::int64_t maximum, Base shown = Base::kHex) {
  if (const auto read = fields.Integer(key, minimum, maximum, shown)) {
    value = static_cast<Value>(*read);
  }
}

template <typename Value>
Value Required(const TomlFields& fields, std::string_view key, std::int64_t minimum, std::int64_t maximum) {
  const auto read = fields.Integer(key, minimum, maximum);
  if (!read) {
    // The failure has to leave the function by throwing, since the next statement dereferences the
    // result.
    fields.FailAtKey(key, "missing: every row gives value, class, code, severity and tag");
  }
  return static_cast<Value>(*read);
}

// Call this after both ports are read. It compares the final values, so a data port given alone
// can still clash with the default index port.
void RequireDistinct(const TomlFields& fields, std::string_view dataKey, std::uint64_t index, std::uint64_t data,
                     std::string_view indexKey) {
  if (index == data) {
    fields.FailAtValue(dataKey, Hex(data) + " is the " + std::string(indexKey) + " as well: a device's index and "
                                "data ports are two ports");
  }
}

std::optional<std::string> DisplayName(const TomlFields& fields, std::string_view key) {
  std::optional<std::string> name = fields.String(key);
  // Rejecting an empty string leaves nullopt as the only form of "no name".
  if (name && name->empty()) {
    fields.FailAtValue(key, "a name is not empty (leave the key out for none)");
  }
  return name;
}

std::string CheckedText(const TomlFields& fields) {
  // A missing text and an empty one both become the empty string.
  std::string text = fields.String("text").value_or("");
  // size() counts bytes, so a character outside ASCII counts more than once here, before the next
  // check rejects it.
  if (text.size() > kLongestText) {
    fields.FailAtValue("text", std::to_string(text.size()) + " characters are more than a record holds (" +
                                   std::to_string(kLongestText) + " at most: the text and two zeros fill the 228-byte "
                                   "payload)");
  }
  // Bytes from 0x80 up are rejected whether char is signed or not: they are either negative and
  // below the space, or above '~'.
  const auto strange = std::find_if(text.begin(), text.end(), [](char c) { return c < kFirstPrintable || c > kLastPrintable; });
  if (strange != text.end()) {
    // The position is counted from 1, so a tab in second place is reported as character 2.
    fields.FailAtValue("text", "character " + std::to_string(strange - text.begin() + 1) +
                                   " is not printable ASCII (a space to '~')");
  }
  return text;
}

// Reads the rows in file order. Each row is either appended or ends the reading with an error, so
// a row's slot is also its index in the result.
std::vector<EventRow> ReadEvents(const TomlFields& document, const std::string& source) {
  const toml::array* rows = document.TableArray("event");
  if (rows == nullptr || rows->empty()) {
    document.FailAtKey("event", "a board lists its events as [[event]] rows (at least one)");
  }
  std::vector<EventRow> events;
  std::map<std::uint32_t, std::size_t> slots;  // value -> the slot that lists it
  for (std::size_t slot = 0; slot < rows->size(); slot++) {
    const toml::table& table = *rows->get(slot)->as_table();
    const TomlFields fields(table, "event[" + std::to_string(slot) + "]", source);
    // Slots rise by one, so equality catches the first row too many, and the error is placed at
    // that row.
    if (slot == kTableSlots) {
      fields.FailAtKey("value", "row " + std::to_string(slot) + " is beyond the table's " +
                                    std::to_string(kTableSlots) + " slots (0 to " + std::to_string(kTableSlots - 1) +
                                    ")");
    }
    fields.AllowOnly({"value", "class", "code", "severity", "tag", "text", "name", "class_name", "severity_name"});
    EventRow row;
    row.line = table.source().begin.line;
    row.value = Required<std::uint32_t>(fields, "value", 0, kDwordMaximum);
    if (row.value == 0) {
      fields.FailAtValue("value", "0 ends the table: no row may list it");
    }
    // emplace keeps an existing entry and returns it, so a repeated value leads back to the first
    // row that listed it. If rows 0 and 2 share a value, row 2 fails and the message names row 0
    // and its line, taken from events[0].
    const auto [listed, first] = slots.emplace(row.value, slot);
    if (!first) {
      fields.FailAtValue("value", Hex(row.value) + " is listed by row " + std::to_string(listed->second) +
                                      " already (line " + std::to_string(events[listed->second].line) + ")");
    }
    row.eventClass = Required<std::uint8_t>(fields, "class", 0, kByteMaximum);
    row.eventCode = Required<std::uint8_t>(fields, "code", 0, kByteMaximum);
    row.severity = Required<std::uint8_t>(fields, "severity", 0, kByteMaximum);
    row.tag = Required<std::uint16_t>(fields, "tag", 0, kWordMaximum);
    row.text = CheckedText(fields);
    row.name = DisplayName(fields, "name");
    row.className = DisplayName(fields, "class_name");
    row.severityName = DisplayName(fields, "severity_name");
    events.push_back(std::move(row));
  }
  return events;
}

// Without a [settings] section the defaults are returned as they are, and none of the checks below
// run.
BoardSettings ReadSettings(const TomlFields& document) {
  BoardSettings settings;
  const std::optional<TomlFields> fields = document.Section("settings");
  if (!fields) {
    return settings;
  }
  // A new setting needs its key here as well as a ReadInto call below.
  fields->AllowOnly({"debug_property_mask", "report_status_code_property_mask", "maximum_ascii_string_length",
                     "minimum_pei_services_revision", "acpi_io_port_base_address", "acpi_pm_timer_width",
                     "real_time_clock_update_timeout", "cmos_extended_bank_index_port", "cmos_extended_bank_data_port",
                     "bios_nvram_region_size", "management_controller_pci_bus"});
  ReadInto(*fields, "debug_property_mask", settings.debugPropertyMask, 0, kByteMaximum);
  ReadInto(*fields, "report_status_code_property_mask", settings.reportStatusCodePropertyMask, 0, kByteMaximum);
  ReadInto(*fields, "maximum_ascii_string_length", settings.maximumAsciiStringLength, 0, kDwordMaximum, Base::kDecimal);
  ReadInto(*fields, "minimum_pei_services_revision", settings.minimumPeiServicesRevision, 0, kDwordMaximum);
  ReadInto(*fields, "acpi_io_port_base_address", settings.acpiIoPortBaseAddress, 0, kAcpiBaseMaximum);
  // The offset 8 is itself a multiple of 4, so checking the base settles the timer's alignment:
  // 0x402 leaves 2 and is refused, 0x400 passes.
  if (settings.acpiIoPortBaseAddress % kDwordPortAlignment != 0) {
    fields->FailAtValue("acpi_io_port_base_address", Hex(settings.acpiIoPortBaseAddress) +
                                                         " is not a multiple of 4: the timer at base + 8 is a dword port");
  }
  // The range admits any byte so that a wrong width such as 16 gets the specific message below
  // instead of a range error.
  ReadInto(*fields, "acpi_pm_timer_width", settings.acpiPmTimerWidth, 0, kByteMaximum, Base::kDecimal);
  if (settings.acpiPmTimerWidth != kNarrowTimerWidth && settings.acpiPmTimerWidth != kWideTimerWidth) {
    fields->FailAtValue("acpi_pm_timer_width", std::to_string(settings.acpiPmTimerWidth) +
                                                   " is not a timer width: ACPI's timer counts 24 or 32 bits");
  }
  ReadInto(*fields, "real_time_clock_update_timeout", settings.realTimeClockUpdateTimeout, 0, kDwordMaximum,
            Base::kDecimal);
  // These two ports are limited to one byte, unlike the ports in the hardware section, which may
  // use the full 16 bits.
  ReadInto(*fields, "cmos_extended_bank_index_port", settings.cmosExtendedBankIndexPort, 0, kByteMaximum);
  ReadInto(*fields, "cmos_extended_bank_data_port", settings.cmosExtendedBankDataPort, 0, kByteMaximum);
  RequireDistinct(*fields, "cmos_extended_bank_data_port", settings.cmosExtendedBankIndexPort,
                   settings.cmosExtendedBankDataPort, "cmos_extended_bank_index_port");
  ReadInto(*fields, "bios_nvram_region_size", settings.biosNvramRegionSize, 0, kDwordMaximum);
  ReadInto(*fields, "management_controller_pci_bus", settings.managementControllerPciBus, 0, kByteMaximum);
  return settings;
}

// Works like ReadSettings: a missing section or key keeps the default, and each index and data
// pair is compared once both are read.
BoardHardware ReadHardware(const TomlFields& document) {
  BoardHardware hardware;
  const std::optional<TomlFields> fields = document.Section("hardware");
  if (!fields) {
    return hardware;
  }
  fields->AllowOnly({"clock_index_port", "clock_data_port", "super_io_index_port", "super_io_data_port",
                     "settings_pci_device", "settings_pci_function", "assert_action_register"});
  ReadInto(*fields, "clock_index_port", hardware.clockIndexPort, 0, kWordMaximum);
  ReadInto(*fields, "clock_data_port", hardware.clockDataPort, 0, kWordMaximum);
  RequireDistinct(*fields, "clock_data_port", hardware.clockIndexPort, hardware.clockDataPort, "clock_index_port");
  ReadInto(*fields, "super_io_index_port", hardware.superIoIndexPort, 0, kWordMaximum);
  ReadInto(*fields, "super_io_data_port", hardware.superIoDataPort, 0, kWordMaximum);
  RequireDistinct(*fields, "super_io_data_port", hardware.superIoIndexPort, hardware.superIoDataPort,
                   "super_io_index_port");
  ReadInto(*fields, "settings_pci_device", hardware.settingsPciDevice, 0, kPciDeviceMaximum, Base::kDecimal);
  ReadInto(*fields, "settings_pci_function", hardware.settingsPciFunction, 0, kPciFunctionMaximum, Base::kDecimal);
  ReadInto(*fields, "assert_action_register", hardware.assertActionRegister, 0, kByteMaximum);
  return hardware;
}

BoardFile ReadBoard(const toml::table& table, const std::string& source) {
  const TomlFields document(table, "", source);
  document.AllowOnly({"settings", "hardware", "event"});
  BoardFile board;
  board.source = source;
  // The order decides which error is reported when a file has several: settings first, then
  // hardware, then events.
  board.settings = ReadSettings(document);
  board.hardware = ReadHardware(document);
  board.events = ReadEvents(document, source);
  return board;
}

// Dots and slashes are left out, so an accepted name is a single folder name and cannot be ".." or
// a longer path.
bool IsBoardNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// Returns a pointer into the events vector, valid only until that vector changes or the BoardFile
// is gone, and null when no row matches. Rows read from a file have distinct values, so the first
// match is the only one.
const EventRow* BoardFile::Find(std::uint32_t value) const {
  const auto found = std::find_if(events.begin(), events.end(), [&](const EventRow& row) { return row.value == value; });
  return found == events.end() ? nullptr : &*found;
}

BoardFile ParseBoardFile(std::string_view text, const std::string& source) {
  // Parsing stays outside the try, so its errors pass through unchanged. The document is also
  // declared here because the handler below still needs it.
  const sim::TomlDocument document = sim::ParseTomlText(text, source);
  try {
    return ReadBoard(document.Table(), source);
  } catch (const ScenarioError& error) {
    throw document.Placed(error);
  }
}

BoardFile LoadBoardFile(const std::filesystem::path& path) {
  // The path doubles as the source name that later errors carry.
  return ParseBoardFile(sim::ReadTomlFileText(path, "board file", kMaximumBoardFileBytes), path.string());
}

std::filesystem::path BoardFilePath(const std::filesystem::path& boardsFolder, std::string_view name) {
  // all_of is true for an empty range, so the empty name needs its own test. A name such as
  // "demo-1" becomes demo-1/board.toml under the boards folder; whether the file exists is not
  // checked here.
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsBoardNameCharacter)) {
    throw ScenarioError(std::string(name), 0, 0, "",
                        "is not a board name (letters, digits, '-' and '_': a folder of Boards/)");
  }
  return boardsFolder / name / "board.toml";
}

}  // namespace vorel::board
