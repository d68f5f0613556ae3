/*
 * Works out which key a syntax error belongs to from the raw text alone. The lines before the
 * error are walked once, carrying the current table, a count for each array of tables and whether
 * a multi-line string is open; the error's own line then supplies the key. This is a light scan
 * and not a parse, and it gives an empty string where it finds no key.
 */
#include "Tools/vorel-sim/TomlSyntaxKey.h"

#include <map>
#include <vector>

namespace vorel::sim {

namespace {

// Lines splits at "\n" only, so a line ending in "\r\n" keeps its "\r" until it is trimmed here.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) {
      return lines;
    }
    text.remove_prefix(end + 1);
  }
}

// Whether a multi-line string opens or closes on the line: an odd number of
// triple quotes of either kind.
bool TogglesMultiLineString(std::string_view line) {
  std::size_t quotes = 0;
  for (const std::string_view triple : {std::string_view("\"\"\""), std::string_view("'''")}) {
    for (std::size_t at = line.find(triple); at != std::string_view::npos; at = line.find(triple, at + triple.size())) {
      quotes++;
    }
  }
  // An even count leaves the state as it was: a string opened and closed on one line has two.
  return quotes % 2 == 1;
}

// "clock" for [clock], "report[2]" for the second [[report]].
std::string TableOf(std::string_view header, std::map<std::string, unsigned>& arrays) {
  const bool array = header.starts_with("[[");
  std::string_view name = header.substr(array ? 2 : 1);
  name = Trimmed(name.substr(0, name.find(']')));
  if (!array) {
    return std::string(name);
  }
  // A new map entry starts at zero and is raised before use, so the first [[report]] is report[1].
  return std::string(name) + "[" + std::to_string(++arrays[std::string(name)]) + "]";
}

}  // namespace

std::string KeyOfSyntaxError(std::string_view text, std::uint32_t line, std::uint32_t column) {
  const std::vector<std::string_view> lines = Lines(text);
  if (line == 0 || line > lines.size()) {
    return {};
  }
  std::string table;
  std::map<std::string, unsigned> arrays;
  bool inString = false;
  for (std::uint32_t number = 1; number < line; number++) {
    const std::string_view trimmed = Trimmed(lines[number - 1]);
    if (!inString && trimmed.starts_with('[')) {
      table = TableOf(trimmed, arrays);
    }
    // Toggled after the header check, which needs the state at the start of the line: a "[" inside
    // an open string is text.
    inString = inString != TogglesMultiLineString(lines[number - 1]);
  }
  const std::string_view at = lines[line - 1];
  const std::size_t equals = at.find('=');
  // Only an error past the "=" is in the value of the key before it.
  if (inString || equals == std::string_view::npos || column <= equals + 1) {
    return {};
  }
  const std::string_view key = Trimmed(at.substr(0, equals));
  if (key.empty() || key.starts_with('[') || key.starts_with('#')) {
    return {};
  }
  return table.empty() ? std::string(key) : table + "." + std::string(key);
}

}  // namespace vorel::sim
