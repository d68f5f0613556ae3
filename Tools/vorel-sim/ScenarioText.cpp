#include "Tools/vorel-sim/ScenarioText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Tools/vorel-sim/ScenarioError.h"
#include "Tools/vorel-sim/TomlSyntaxKey.h"

namespace vorel::sim {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr unsigned char kFirstBeyondAscii = 0x80;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationBits = 0x80;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kLastFourDigitEscape = 0xFFFF;
// A multi-line string's closing quotes may follow up to two quotes of its content.
constexpr std::size_t kMostClosingQuotes = 5;
constexpr std::size_t kDelimiterQuotes = 3;

// Where the scan is, as TOML reads it.
enum class Context { kPlain, kComment, kBasicString, kLiteralString, kMultiLineBasic, kMultiLineLiteral };

struct Character {
  std::size_t length = 0;  // its bytes; 0 when they are not UTF-8
  char32_t value = 0;
};

// The character at `at`: no overlong form, no surrogate, nothing past U+10FFFF.
Character Decode(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < kFirstBeyondAscii) {
    return {1, lead};
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  if (at + length > text.size()) {
    return {};
  }
  for (std::size_t next = 1; next < length; next++) {
    const auto byte = static_cast<unsigned char>(text[at + next]);
    if ((byte & kContinuationMask) != kContinuationBits) {
      return {};
    }
    value = value << 6 | (byte & 0x3F);
  }
  if (value < smallest || value > kLastCodePoint || (value >= kFirstSurrogate && value <= kLastSurrogate)) {
    return {};
  }
  return {length, value};
}

bool IsAscii(char c) { return static_cast<unsigned char>(c) < kFirstBeyondAscii; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool StartsWith(std::string_view text, std::size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

// The quotes in a row at `at`, as many as close a multi-line string at most.
std::size_t ClosingQuotes(std::string_view text, std::size_t at, char quote) {
  std::size_t count = 0;
  while (at + count < text.size() && text[at + count] == quote && count < kMostClosingQuotes) {
    count++;
  }
  return count;
}

// A quote opens a string only where TOML can have one: a key at the start of a
// line or after a dot, a value after '=', '[', ',' or '{'. Anywhere else (inside
// a bare value, after a closed string) the reader is still reading what came
// before, and would look at the next characters as that, not as a string's.
bool StringCanStartAfter(char lastSignificant) {
  return std::string_view("\n=[,{.").find(lastSignificant) != std::string_view::npos;
}

std::string Escape(char32_t value) {
  const auto code = static_cast<std::uint32_t>(value);
  return value <= kLastFourDigitEscape ? fmt::format("\\u{:04X}", code) : fmt::format("\\U{:08X}", code);
}

// A character of a literal string, as the basic string of the same value has it.
std::string_view InBasicString(const char& c) {
  if (c == '\\') {
    return "\\\\";
  }
  if (c == '"') {
    return "\\\"";
  }
  return {&c, 1};
}

}  // namespace

std::uint32_t PreparedScenarioText::OriginalColumn(std::uint32_t line, std::uint32_t column) const {
  const auto found = growths_.find(line);
  if (found == growths_.end()) {
    return column;
  }
  std::uint32_t shift = 0;
  for (const Growth& growth : found->second) {
    if (column < growth.preparedColumn) {
      break;
    }
    if (column < growth.preparedColumn + growth.length) {
      return growth.preparedColumn - (growth.shift - (growth.length - 1));  // the escaped character's own
    }
    shift = growth.shift;
  }
  return column - shift;
}

PreparedScenarioText PrepareScenarioText(std::string_view text, const std::string& source) {
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  PreparedScenarioText prepared;
  std::string& out = prepared.text_;
  out.reserve(text.size());
  Context context = Context::kPlain;
  char lastSignificant = '\n';  // in plain text, the line's last character other than a blank
  std::uint32_t line = 1;        // where `at` is in the file, columns counted in characters
  std::uint32_t column = 1;
  std::uint32_t preparedColumn = 1;  // and in the prepared text, all ASCII
  std::uint32_t shift = 0;

  const auto fail = [&](const std::string& problem) { throw ScenarioError(source, line, column, "", problem); };
  // Writes what stands for one character, or for as many characters as it has.
  const auto write = [&](std::string_view written, bool forOneCharacter) {
    if (forOneCharacter && written.size() > 1) {
      shift += static_cast<std::uint32_t>(written.size() - 1);
      prepared.growths_[line].push_back({preparedColumn, static_cast<std::uint32_t>(written.size()), shift});
    }
    out.append(written);
    preparedColumn += static_cast<std::uint32_t>(written.size());
  };

  for (std::size_t at = 0; at < text.size();) {
    const Character character = Decode(text, at);
    if (character.length == 0) {
      fail(fmt::format("byte 0x{:02X} is not valid UTF-8 here; scenario files are UTF-8 text",
                       static_cast<unsigned char>(text[at])));
    }
    const char c = text[at];
    std::size_t taken = character.length;
    if (character.length > 1) {
      if (context == Context::kPlain) {
        fail("a character beyond ASCII outside a string or a comment (a key with such a character is written in "
             "quotes)");
      }
      write(context == Context::kComment ? " " : Escape(character.value), true);
    } else {
      switch (context) {
        case Context::kPlain:
          if (c == '#') {
            context = Context::kComment;
          } else if ((c == '"' || c == '\'') && StringCanStartAfter(lastSignificant)) {
            const bool multiLine = StartsWith(text, at, std::string(kDelimiterQuotes, c));
            taken = multiLine ? kDelimiterQuotes : 1;
            if (c == '"') {
              context = multiLine ? Context::kMultiLineBasic : Context::kBasicString;
            } else {
              context = multiLine ? Context::kMultiLineLiteral : Context::kLiteralString;
            }
            // A literal string opens as the basic string of the same value.
            write(multiLine ? "\"\"\"" : "\"", false);
            break;
          }
          if (!IsBlank(c)) {
            lastSignificant = c;
          }
          write({&c, 1}, false);
          break;
        case Context::kComment:
          write({&c, 1}, false);
          break;
        case Context::kBasicString:
        case Context::kMultiLineBasic:
          if (c == '\\' && at + 1 < text.size()) {
            if (!IsAscii(text[at + 1])) {
              fail("a backslash before a character beyond ASCII is no escape TOML knows");
            }
            taken = 2;  // an escaped character never ends the string
            write(text.substr(at, taken), false);
          } else if (context == Context::kBasicString && c == '"') {
            context = Context::kPlain, lastSignificant = c;
            write({&c, 1}, false);
          } else if (context == Context::kMultiLineBasic && StartsWith(text, at, "\"\"\"")) {
            taken = ClosingQuotes(text, at, c);
            context = Context::kPlain, lastSignificant = c;
            write(text.substr(at, taken), false);
          } else {
            write({&c, 1}, false);
          }
          break;
        case Context::kLiteralString:
          if (c == '\'') {
            context = Context::kPlain, lastSignificant = c;
            write("\"", false);
          } else {
            write(InBasicString(c), true);
          }
          break;
        case Context::kMultiLineLiteral:
          if (StartsWith(text, at, "'''")) {
            taken = ClosingQuotes(text, at, c);
            context = Context::kPlain, lastSignificant = c;
            write(std::string(taken - kDelimiterQuotes, '\'') + "\"\"\"", false);
          } else {
            write(InBasicString(c), true);
          }
          break;
      }
      if (c == '\n' && (context == Context::kComment || context == Context::kBasicString ||
                        context == Context::kLiteralString)) {
        // A comment ends with its line; a one-line string left open is the reader's error to report.
        context = Context::kPlain;
      }
    }
    for (std::size_t index = at; index < at + taken; index++) {
      if (text[index] == '\n') {
        line++;
        column = 1;
        preparedColumn = 1;
        shift = 0;
        lastSignificant = '\n';
      } else if ((static_cast<unsigned char>(text[index]) & kContinuationMask) != kContinuationBits) {
        column++;
      }
    }
    at += taken;
  }
  return prepared;
}

ScenarioError TomlDocument::Placed(const ScenarioError& error) const {
  return ScenarioError(error.File(), error.Line(), prepared_.OriginalColumn(error.Line(), error.Column()), error.Key(),
                       error.Problem());
}

TomlDocument ParseTomlText(std::string_view text, const std::string& source) {
  TomlDocument document;
  document.prepared_ = PrepareScenarioText(text, source);
  try {
    document.table_ = toml::parse(document.prepared_.Text(), source);
  } catch (const toml::parse_error& error) {
    const toml::source_position& at = error.source().begin;
    const std::uint32_t column = document.prepared_.OriginalColumn(at.line, at.column);
    throw ScenarioError(source, at.line, column, KeyOfSyntaxError(text, at.line, column),
                        "not valid TOML: " + std::string(error.description()));
  } catch (const TomlInternalError&) {
    throw ScenarioError(source, 0, 0, "", "not valid TOML: the TOML reader could not make sense of it");
  }
  return document;
}

std::string ReadTomlFileText(const std::filesystem::path& path, std::string_view kind, std::uintmax_t maximumBytes) {
  const std::string source = path.string();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) {
    throw ScenarioError(source, 0, 0, "", "is a folder, not a " + std::string(kind));
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw ScenarioError(source, 0, 0, "", "is not a regular file");
  }
  if (std::filesystem::exists(status) && std::filesystem::file_size(path, error) > maximumBytes) {
    throw ScenarioError(source, 0, 0, "", "is larger than a " + std::string(kind) + " may be (" +
                                              std::to_string(maximumBytes) + " bytes)");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw ScenarioError(source, 0, 0, "", std::string("cannot be read: ") + std::strerror(errno));
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    throw ScenarioError(source, 0, 0, "", "cannot be read");
  }
  return text.str();
}

}  // namespace vorel::sim
