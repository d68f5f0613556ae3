/*
 * Turns a parsed board into three C++ source texts and puts them on disk. GenerateSources builds
 * every text in memory from the same BoardFile, and WriteSources then touches only files whose
 * bytes differ. Values are formatted with no range check, so the board has to come from the
 * reading functions in BoardFile.h. Event rows and event texts are tied together only by slot
 * number, the row's index in board.events.
 */
#include "Tools/vorel-board/GeneratedSources.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorel::board {

namespace {

std::string Banner(const std::string& origin) {
  return "// Written by vorel-board from " + origin + ": change the board file, not this.\n";
}

// Each constant's type repeats the width of its field. A field widened in BoardFile.h needs its
// line here widened too, or the generated initializer may no longer fit.
std::string SettingsHeader(const BoardFile& board, const std::string& origin) {
  const BoardSettings& s = board.settings;
  const BoardHardware& h = board.hardware;
  std::string text = Banner(origin);
  text += "#ifndef VOREL_BOARD_SETTINGS_H_\n#define VOREL_BOARD_SETTINGS_H_\n\n#include <stdint.h>\n\n";
  text += "// [settings]\n";
  text += fmt::format("inline constexpr uint8_t  PcdDebugPropertyMask            = 0x{:02X};\n", s.debugPropertyMask);
  text += fmt::format("inline constexpr uint8_t  PcdReportStatusCodePropertyMask = 0x{:02X};\n",
                      s.reportStatusCodePropertyMask);
  text += fmt::format("inline constexpr uint32_t PcdMaximumAsciiStringLength     = {};\n", s.maximumAsciiStringLength);
  text += fmt::format("inline constexpr uint32_t PcdMinimumPeiServicesRevision   = 0x{:08X};\n",
                      s.minimumPeiServicesRevision);
  text += fmt::format("inline constexpr uint16_t PcdAcpiIoPortBaseAddress        = 0x{:04X};\n", s.acpiIoPortBaseAddress);
  // fmt prints a uint8_t as a number, not a character, so the default width comes out as 24.
  text += fmt::format("inline constexpr uint8_t  PcdAcpiPmTimerWidth             = {};\n", s.acpiPmTimerWidth);
  text += fmt::format("inline constexpr uint32_t PcdRealTimeClockUpdateTimeout   = {};\n", s.realTimeClockUpdateTimeout);
  text += fmt::format("inline constexpr uint8_t  PcdCmosExtendedBankIndexPort    = 0x{:02X};\n",
                      s.cmosExtendedBankIndexPort);
  text += fmt::format("inline constexpr uint8_t  PcdCmosExtendedBankDataPort     = 0x{:02X};\n",
                      s.cmosExtendedBankDataPort);
  text += fmt::format("inline constexpr uint32_t PcdBiosNvramRegionSize          = 0x{:08X};\n", s.biosNvramRegionSize);
  text += fmt::format("inline constexpr uint8_t  PcdManagementControllerPciBus   = {};\n", s.managementControllerPciBus);
  text += "\n// [hardware]\n";
  text += fmt::format("inline constexpr uint16_t BoardClockIndexPort       = 0x{:04X};\n", h.clockIndexPort);
  text += fmt::format("inline constexpr uint16_t BoardClockDataPort        = 0x{:04X};\n", h.clockDataPort);
  text += fmt::format("inline constexpr uint16_t BoardSuperIoIndexPort     = 0x{:04X};\n", h.superIoIndexPort);
  text += fmt::format("inline constexpr uint16_t BoardSuperIoDataPort      = 0x{:04X};\n", h.superIoDataPort);
  text += fmt::format("inline constexpr uint8_t  BoardSettingsPciDevice    = {};\n", h.settingsPciDevice);
  text += fmt::format("inline constexpr uint8_t  BoardSettingsPciFunction  = {};\n", h.settingsPciFunction);
  text += fmt::format("inline constexpr uint8_t  BoardAssertActionRegister = 0x{:02X};\n", h.assertActionRegister);
  text += "\n#endif\n";
  return text;
}

std::string Rows(const BoardFile& board, const std::string& origin) {
  std::string text = Banner(origin);
  for (std::size_t slot = 0; slot < board.events.size(); slot++) {
    const EventRow& row = board.events[slot];
    // Doubled braces print as single ones. Slot 7 with value 0x1, class 2, code 3, severity 4 and
    // tag 5 gives { 0x00000001, 0x02, 0x03, 0x04, 0x0005 }, and the slot padded to three places.
    text += fmt::format("  {{ 0x{:08X}, 0x{:02X}, 0x{:02X}, 0x{:02X}, 0x{:04X} }},  // {:3}\n", row.value,
                        row.eventClass, row.eventCode, row.severity, row.tag, slot);
  }
  return text;
}

// A C++ string literal of printable ASCII: only the quote and the backslash need escapes.
std::string Literal(const std::string& text) {
  std::string literal = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      literal += '\\';
    }
    literal += c;
  }
  return literal + "\"";
}

std::string Texts(const BoardFile& board, const std::string& origin) {
  std::string text = Banner(origin);
  for (std::size_t slot = 0; slot < board.events.size(); slot++) {
    // Rows without text are skipped but still counted: if only rows 0 and 2 have texts, the
    // entries carry slots 0 and 2.
    if (!board.events[slot].text.empty()) {
      text += fmt::format("  {{ {}, {} }},\n", slot, Literal(board.events[slot].text));
    }
  }
  return text;
}

// A file that cannot be opened reads as empty, which differs from any generated source because
// each starts with a banner, so WriteSources goes on to write it.
std::string ContentOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return {};
  }
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace

std::map<std::string, std::string> GenerateSources(const BoardFile& board, const std::string& origin) {
  return {{"BoardSettings.h", SettingsHeader(board, origin)},
          {"EventDefinitionRows.inc", Rows(board, origin)},
          {"EventDefinitionTexts.inc", Texts(board, origin)}};
}

void WriteSources(const std::map<std::string, std::string>& sources, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, content] : sources) {
    const std::filesystem::path path = folder / name;
    // The comparison is byte for byte. Binary mode on both reading and writing keeps line ends
    // untranslated, which could otherwise make equal content look different.
    if (std::filesystem::exists(path) && ContentOf(path) == content) {
      continue;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    // Closing flushes the stream, so a write that fails only at that point still sets the error
    // state tested next.
    file.close();
    if (!file) {
      throw std::runtime_error(path.string() + ": cannot be written");
    }
  }
}

}  // namespace vorel::board
