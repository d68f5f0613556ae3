// A board file (Boards/<name>/board.toml, docs/board-format.md): the rows of
// the module's event definition table, its build settings and the addresses of
// the devices it reaches. Read by the generator that turns it into the module's
// sources and by vorel-sim, which boots and decodes that board. Any problem is a
// ScenarioError naming the file, the line and column, and the key; a board that
// reads is complete and within every range the module needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::board {

// Slots of the module's table, and the longest text a row may carry: the text,
// its zero and one more zero fill a record's 228-byte payload area.
inline constexpr std::size_t kTableSlots = 200;
inline constexpr std::size_t kLongestText = 226;
inline constexpr std::uintmax_t kMaximumBoardFileBytes = 1024 * 1024;

struct EventRow {
  std::uint32_t value = 0;
  std::uint8_t eventClass = 0;
  std::uint8_t eventCode = 0;
  std::uint8_t severity = 0;
  std::uint16_t tag = 0;
  std::string text;  // the row's table text, empty for none
  // Display names for decoded records; they never reach the image.
  std::optional<std::string> name;
  std::optional<std::string> className;
  std::optional<std::string> severityName;
  std::uint32_t line = 0;  // where the row's [[event]] header is
};

// [settings]: the module's build settings, today's values as defaults.
struct BoardSettings {
  std::uint8_t debugPropertyMask = 0x2F;
  std::uint8_t reportStatusCodePropertyMask = 0x07;
  std::uint32_t maximumAsciiStringLength = 0;
  std::uint32_t minimumPeiServicesRevision = 0;
  std::uint16_t acpiIoPortBaseAddress = 0x0400;
  std::uint8_t acpiPmTimerWidth = 24;
  std::uint32_t realTimeClockUpdateTimeout = 100000;
  std::uint8_t cmosExtendedBankIndexPort = 0x72;
  std::uint8_t cmosExtendedBankDataPort = 0x73;
  std::uint32_t biosNvramRegionSize = 0x000C0000;
  std::uint8_t managementControllerPciBus = 1;
};

// [hardware]: where the board puts the devices the module reaches.
struct BoardHardware {
  std::uint16_t clockIndexPort = 0x74;
  std::uint16_t clockDataPort = 0x71;
  std::uint16_t superIoIndexPort = 0x2E;
  std::uint16_t superIoDataPort = 0x2F;
  std::uint8_t settingsPciDevice = 0;
  std::uint8_t settingsPciFunction = 2;
  std::uint8_t assertActionRegister = 0x80;
};

struct BoardFile {
  std::string source;  // the file as named when it was read
  std::vector<EventRow> events;
  BoardSettings settings;
  BoardHardware hardware;

  // The row that lists `value`, or null.
  const EventRow* Find(std::uint32_t value) const;
};

// `source` names the text in errors.
BoardFile ParseBoardFile(std::string_view text, const std::string& source);
BoardFile LoadBoardFile(const std::filesystem::path& path);

// Boards/<name>/board.toml under `boardsFolder`; a name is letters, digits, '-' and '_'.
std::filesystem::path BoardFilePath(const std::filesystem::path& boardsFolder, std::string_view name);

}  // namespace vorel::board
