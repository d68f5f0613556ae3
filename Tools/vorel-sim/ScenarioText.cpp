#include "Tools/vorel-sim/ScenarioText.h"

#include <fmt/format.h>

#include "Tools/vorel-sim/ScenarioError.h"

namespace vorel::sim {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr unsigned char kFirstBeyondAscii = 0x80;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationBits = 0x80;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

// Where the scan is, as TOML reads it.
enum class Context { kPlain, kComment, kBasicString, kLiteralString, kMultiLineBasic, kMultiLineLiteral };

// The length of the UTF-8 sequence that starts at `at`, 0 when it is not one:
// no overlong form, no surrogate, nothing past U+10FFFF.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < kFirstBeyondAscii) {
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  for (std::size_t next = 1; next < length; next++) {
    const auto byte = static_cast<unsigned char>(text[at + next]);
    if ((byte & kContinuationMask) != kContinuationBits) {
      return 0;
    }
    value = value << 6 | (byte & 0x3F);
  }
  if (value < smallest || value > kLastCodePoint || (value >= kFirstSurrogate && value <= kLastSurrogate)) {
    return 0;
  }
  return length;
}

bool StartsWith(std::string_view text, std::size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

// A quote opens a string only where TOML can have one: a key at the start of a
// line or after a dot, a value after '=', '[', ',' or '{'. Anywhere else (inside
// a bare value, after a closing quote) the reader is still reading what came
// before, and would look at the next characters as that, not as a string's.
bool StringCanStartAfter(char lastSignificant) {
  return std::string_view("\n=[,{.").find(lastSignificant) != std::string_view::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string PrepareScenarioText(std::string_view text, const std::string& source) {
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::string prepared;
  prepared.reserve(text.size());
  Context context = Context::kPlain;
  char lastSignificant = '\n';  // in plain text, the line's last character other than a blank
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) {
      throw ScenarioError(source, line, column, "",
                          fmt::format("byte 0x{:02X} is not valid UTF-8 here; scenario files are UTF-8 text",
                                      static_cast<unsigned char>(text[at])));
    }
    const char c = text[at];
    std::size_t taken = length;
    if (length > 1) {
      if (context == Context::kComment) {
        prepared.append(length, ' ');
      } else if (context == Context::kPlain) {
        throw ScenarioError(source, line, column, "",
                            "a character beyond ASCII outside a string or a comment (a key with such a "
                            "character is written in quotes)");
      } else {
        prepared.append(text.substr(at, length));
      }
    } else {
      switch (context) {
        case Context::kPlain:
          if (c == '#') {
            context = Context::kComment;
          } else if (!StringCanStartAfter(lastSignificant)) {
            // A quote here opens nothing.
          } else if (StartsWith(text, at, "\"\"\"")) {
            context = Context::kMultiLineBasic, taken = 3;
          } else if (StartsWith(text, at, "'''")) {
            context = Context::kMultiLineLiteral, taken = 3;
          } else if (c == '"') {
            context = Context::kBasicString;
          } else if (c == '\'') {
            context = Context::kLiteralString;
          }
          if (!IsBlank(c)) {
            lastSignificant = c;
          }
          break;
        case Context::kComment:
          break;
        case Context::kBasicString:
        case Context::kMultiLineBasic:
          if (c == '\\' && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < kFirstBeyondAscii) {
            taken = 2;  // an escaped character never ends the string
          } else if (context == Context::kBasicString && c == '"') {
            context = Context::kPlain, lastSignificant = c;
          } else if (context == Context::kMultiLineBasic && StartsWith(text, at, "\"\"\"")) {
            context = Context::kPlain, taken = 3, lastSignificant = c;
          }
          break;
        case Context::kLiteralString:
          if (c == '\'') {
            context = Context::kPlain, lastSignificant = c;
          }
          break;
        case Context::kMultiLineLiteral:
          if (StartsWith(text, at, "'''")) {
            context = Context::kPlain, taken = 3, lastSignificant = c;
          }
          break;
      }
      if (c == '\n') {
        lastSignificant = c;
      }
      if (c == '\n' && (context == Context::kComment || context == Context::kBasicString ||
                        context == Context::kLiteralString)) {
        // A comment ends with its line; a one-line string left open is the reader's error to report.
        context = Context::kPlain;
      }
      prepared.append(text.substr(at, taken));
    }
    for (std::size_t index = at; index < at + taken; index++) {
      if (text[index] == '\n') {
        line++;
        column = 1;
      } else if ((static_cast<unsigned char>(text[index]) & kContinuationMask) != kContinuationBits) {
        column++;
      }
    }
    at += taken;
  }
  return prepared;
}

}  // namespace vorel::sim
