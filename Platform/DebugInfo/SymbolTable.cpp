/*
 * Turns the text of a linker map into a list of symbols ordered by address and answers lookups in
 * it. ParseLinkMap does the reading, and FromMapFile only loads the file and hands its text over.
 * The sort at the end of parsing is what the binary search in IndexOfNearest relies on, and
 * Nearest builds on that index. RebasedTo returns a shifted copy and leaves the original at its
 * own base.
 */
#include "Platform/DebugInfo/SymbolTable.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "Platform/Emulator/EmulatorError.h"

namespace vorel::emulator {

namespace {

// "  0001:00000454       _PeimEntryPoint            0000000000401454     Object.obj"
const std::regex kPublicLine(R"(^\s*[0-9A-Fa-f]{4}:[0-9A-Fa-f]{8}\s+(\S+)\s+([0-9A-Fa-f]{8,16})\b.*$)");
// Both lists give code locations: a fault in a file-local function is better
// named by it than by the public symbol before it.
const std::regex kPreferredBaseLine(R"(^\s*Preferred load address is ([0-9A-Fa-f]+)\s*$)");
// Either heading switches symbol reading on, and nothing switches it off again, so lines of both
// lists go into one table. Lines shaped like symbols before the first heading are ignored.
constexpr std::string_view kPublicsHeading = "Publics by Value";
constexpr std::string_view kStaticsHeading = "Static symbols";

// C functions carry one leading underscore in the i386 symbol table.
std::string Undecorated(const std::string& name) {
  // Names with two leading underscores stay whole, as does a lone "_": "_PeimEntryPoint" becomes
  // "PeimEntryPoint", but "__chkstk" keeps both.
  if (name.size() > 1 && name[0] == '_' && name[1] != '_') {
    return name.substr(1);
  }
  return name;
}

}  // namespace

SymbolTable SymbolTable::ParseLinkMap(std::string_view text, const std::string& source) {
  SymbolTable table;
  bool haveBase = false;
  bool inSymbols = false;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, kPreferredBaseLine)) {
      const std::uint64_t base = std::stoull(match[1].str(), nullptr, 16);
      if (base > UINT32_MAX) {
        throw EmulatorError("link map '" + source + "': preferred load address does not fit 32 bits");
      }
      table.preferredBase_ = static_cast<std::uint32_t>(base);
      haveBase = true;
    } else if (line.find(kPublicsHeading) != std::string::npos || line.find(kStaticsHeading) != std::string::npos) {
      inSymbols = true;
    } else if (inSymbols && std::regex_match(line, match, kPublicLine)) {
      // The pattern allows at most 16 hex digits, so the conversion cannot overflow 64 bits; the
      // 32-bit limit is checked next, before the narrowing cast.
      const std::uint64_t address = std::stoull(match[2].str(), nullptr, 16);
      if (address > UINT32_MAX) {
        throw EmulatorError("link map '" + source + "': symbol " + match[1].str() + " lies above 4 GiB");
      }
      table.symbols_.push_back({Undecorated(match[1].str()), static_cast<std::uint32_t>(address)});
    }
  }
  if (!haveBase) {
    throw EmulatorError("link map '" + source + "': no preferred load address line");
  }
  if (table.symbols_.empty()) {
    throw EmulatorError("link map '" + source + "': no public symbols");
  }
  // Stable, so symbols that share an address keep their order in the map, and IndexOfNearest then
  // picks the one listed last.
  std::stable_sort(table.symbols_.begin(), table.symbols_.end(),
                   [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
  return table;
}

SymbolTable SymbolTable::FromMapFile(const std::filesystem::path& path) {
  std::ifstream stream(path);
  if (!stream) {
    throw EmulatorError("link map '" + path.string() + "' cannot be read");
  }
  std::stringstream text;
  text << stream.rdbuf();
  return ParseLinkMap(text.str(), path.filename().string());
}

SymbolTable SymbolTable::RebasedTo(std::uint32_t base) const {
  SymbolTable rebased = *this;
  rebased.preferredBase_ = base;
  for (Symbol& symbol : rebased.symbols_) {
    // Subtracts this table's base, since the copy's is already overwritten. With base 0x400000
    // moved to 0x10000000, 0x401454 becomes 0x10001454. Unsigned wraparound makes moves to a lower
    // base work too.
    symbol.address = symbol.address - preferredBase_ + base;
  }
  return rebased;
}

std::optional<std::size_t> SymbolTable::IndexOfNearest(std::uint32_t address) const {
  // Finds the first symbol past the address and steps back one. With symbols at 0x1000 and 0x1040,
  // 0x1044 gives the second and 0xFFF gives nullopt. There is no upper bound: an address far
  // beyond the last symbol still maps to it.
  auto above = std::upper_bound(symbols_.begin(), symbols_.end(), address,
                                [](std::uint32_t value, const Symbol& symbol) { return value < symbol.address; });
  if (above == symbols_.begin()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::prev(above) - symbols_.begin());
}

std::optional<SymbolLocation> SymbolTable::Nearest(std::uint32_t address) const {
  const auto index = IndexOfNearest(address);
  if (!index) {
    return std::nullopt;
  }
  const Symbol& symbol = symbols_[*index];
  return SymbolLocation{symbol.name, address - symbol.address};
}

std::optional<std::uint32_t> SymbolTable::AddressOf(std::string_view name) const {
  // A linear search, because the order is by address and not by name. Of several symbols with one
  // name, the lowest address wins.
  for (const Symbol& symbol : symbols_) {
    if (symbol.name == name) {
      return symbol.address;
    }
  }
  return std::nullopt;
}

}  // namespace vorel::emulator
