// A scenario: the platform the module boots on and the status-code reports that
// are replayed once it has started. Every field has the default that a scenario
// file which leaves the key out gets (docs/scenario-format.md).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Hardware/ManagementController.h"
#include "Pi/StatusCodeValues.h"
#include "Platform/Machine/RealTimeClock.h"
#include "Platform/Machine/TimeStampCounter.h"
#include "RecordLayout.h"
#include "Uefi/EfiStatusValues.h"

namespace vorel::sim {

// The data mode and hour format the clock holds its time in (register B bits 2 and 1).
enum class ClockFormat { kBcd24Hour, kBcd12Hour, kBinary24Hour, kBinary12Hour };

struct ClockScenario {
  machine::CalendarTime time{2024, 3, 14, 9, 26, 53};
  ClockFormat format = ClockFormat::kBcd24Hour;
  // Register D's valid RAM and time bit.
  bool valid = true;
  // Raw bytes put into clock registers after the time is set (a fault or an odd preset).
  std::map<std::uint8_t, std::uint8_t> registers;
  // Register A's update-in-progress bit: set for the next reads of register A,
  // or set for good.
  std::uint32_t updateInProgressReads = 0;
  bool updateStuck = false;

  bool operator==(const ClockScenario&) const = default;
};

// Selectors as earlier firmware left them, before the module starts; each one
// not given keeps the board's power-on value.
struct SelectorScenario {
  std::optional<std::uint8_t> clockIndex;
  std::optional<std::uint8_t> extendedBankIndex;
  std::optional<std::uint32_t> pciAddress;
  std::optional<std::uint8_t> superIoIndex;
  std::optional<std::uint8_t> logicalDevice;
  std::optional<std::uint16_t> settingsPage;

  bool operator==(const SelectorScenario&) const = default;
};

struct ProcessorScenario {
  std::uint64_t tscHertz = machine::TimeStampCounter::kDefaultHertz;

  bool operator==(const ProcessorScenario&) const = default;
};

struct AcpiTimerScenario {
  bool running = true;
  std::uint32_t start = 0;

  bool operator==(const AcpiTimerScenario&) const = default;
};

// How the management controller's settings window presents itself.
enum class ControllerWindow {
  kUsable,      // window programmed, the probe reads back
  kAbsent,      // window register reads 0: nothing programmed
  kNoDevice,    // no function answers: the window register reads all ones
  kProbeFails,  // a window is programmed but does not read back the probe
};

// Settings byte 0x275 selects the print level; by default errors and information get out.
inline constexpr std::uint16_t kPrintLevelSetting = MC_SETTING_PRINT_LEVEL_SELECTION;
inline constexpr std::uint8_t kDefaultPrintLevelSelection = MC_PRINT_LEVEL_SELECT_INFO;

struct ControllerScenario {
  ControllerWindow window = ControllerWindow::kUsable;
  // Settings bytes by offset; every byte not named is 0, except the print level selection.
  std::map<std::uint16_t, std::uint8_t> settings{{kPrintLevelSetting, kDefaultPrintLevelSelection}};
  // 32-bit settings by offset, stored little-endian after the bytes above.
  std::map<std::uint16_t, std::uint32_t> settings32;

  bool operator==(const ControllerScenario&) const = default;
};

struct CmosScenario {
  // CMOS extended-bank register 0x80: 0 carry on, 2 breakpoint, anything else a dead loop.
  std::uint8_t assertAction = 0;

  bool operator==(const CmosScenario&) const = default;
};

enum class HandlerPresence { kPresent, kAbsent, kRefuses };

// What the handler's Register answers: a refusing handler's callback table is full.
constexpr std::uint32_t RegisterStatusOf(HandlerPresence handler) {
  return handler == HandlerPresence::kRefuses ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}
enum class EventLogPresence { kPresent, kAbsent };

struct FirmwareScenario {
  HandlerPresence statusCodeHandler = HandlerPresence::kPresent;
  EventLogPresence eventLog = EventLogPresence::kPresent;

  bool operator==(const FirmwareScenario&) const = default;
};

// The report every [[report]] starts from: the typical event, an error code with
// a sized payload.
inline constexpr std::uint32_t kDefaultReportValue = 0x801000B1;
inline constexpr std::uint32_t kDefaultReportType = EFI_ERROR_CODE;  // no severity bits
inline constexpr std::uint8_t kDefaultReportDataType = VOREL_DATA_TYPE_SIZED;

struct ReportScenario {
  std::uint32_t value = kDefaultReportValue;
  std::uint32_t type = kDefaultReportType;
  std::uint8_t dataType = kDefaultReportDataType;
  // DataHeader.Size; the payload's length when not given.
  std::optional<std::uint16_t> size;
  // Bytes the reporter places in memory; DataAddress points at them unless
  // `address` says otherwise, and is 0 when there are none.
  std::vector<std::uint8_t> payload;
  // An explicit DataAddress (0 for none).
  std::optional<std::uint64_t> address;
  std::uint32_t repeat = 1;
  // Where the report was written, to name it in the output.
  std::uint32_t line = 0;

  std::uint16_t EffectiveSize() const { return size.value_or(static_cast<std::uint16_t>(payload.size())); }

  bool operator==(const ReportScenario&) const = default;
};

struct Scenario {
  // The file the scenario came from, as given.
  std::string source;
  ClockScenario clock;
  ControllerScenario controller;
  CmosScenario cmos;
  AcpiTimerScenario acpiTimer;
  ProcessorScenario processor;
  SelectorScenario selectors;
  FirmwareScenario firmware;
  std::vector<ReportScenario> reports;

  bool operator==(const Scenario&) const = default;
};

// Limits a scenario file is held to.
inline constexpr std::uintmax_t kMaximumScenarioFileBytes = 16 * 1024 * 1024;
// The reporter's payload buffer.
inline constexpr std::size_t kMaximumPayloadBytes = 1024;
inline constexpr std::uint32_t kMaximumUpdateInProgressReads = 1000000;
// The power-management timer counts 24 bits.
inline constexpr std::uint32_t kAcpiTimerMask = 0x00FFFFFF;
inline constexpr std::uint64_t kMaximumTscHertz = 100000000000ull;  // 100 GHz
inline constexpr std::uint32_t kMaximumRepeat = 1000;
inline constexpr std::size_t kMaximumReports = 1000;
// Reports replayed in all and their payload bytes, repetitions counted: what
// the emulated machine's exchange area holds (256 KiB for the reports, their
// results and their payloads, each payload 8-byte aligned).
inline constexpr std::uint32_t kMaximumReplayedReports = 2000;
inline constexpr std::uint64_t kMaximumReplayedPayloadBytes = 120000;

}  // namespace vorel::sim
