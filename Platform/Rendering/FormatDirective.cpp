/*
 * Scans one format directive character by character, gathering flags, width and precision until a
 * character that is none of these becomes the conversion. Flags are accepted anywhere before the
 * conversion, and a '*' calls back for its value at the moment it is met, which keeps arguments in
 * format order.
 */
#include "Platform/Rendering/FormatDirective.h"

#include <algorithm>

#include "DiagnosticRecords.h"

namespace vorel::rendering {

namespace {

constexpr std::size_t kDecimalBase = 10;
// Bounds that keep a bad record from producing endless text.
constexpr std::size_t kWidestField = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void ApplyStar(FormatDirective& directive, bool inPrecision, std::int32_t value) {
  if (inPrecision) {
    // A negative precision becomes 0, not an absent one.
    directive.precision = std::min<std::size_t>(value < 0 ? 0 : static_cast<std::size_t>(value), kWidestField);
    return;
  }
  if (value < 0) {
    directive.left = true;
  }
  // Widening before negating avoids overflow for the lowest 32-bit value. A star value of -8 gives
  // left justification and width 8.
  const std::int64_t magnitude = value < 0 ? -std::int64_t{value} : value;
  directive.width = std::min<std::size_t>(static_cast<std::size_t>(magnitude), kWidestField);
}

}  // namespace

std::size_t ScanDirective(std::string_view format, std::size_t percent, FormatDirective& directive,
                          const StarArgument& star) {
  bool inPrecision = false;
  std::size_t at = percent + 1;
  for (; at < format.size(); at++) {
    const char c = format[at];
    if (c == '-') {
      directive.left = true;
    } else if (c == '+') {
      directive.plus = true;
    } else if (c == ' ') {
      directive.space = true;
    } else if (c == '.') {
      inPrecision = true;
      // Set at the dot, so "%.d" has precision 0 and the digit branch below has a value to build
      // on.
      directive.precision = 0;
    } else if (IsDigit(c)) {
      const auto digit = static_cast<std::size_t>(c - '0');
      if (inPrecision) {
        directive.precision = std::min(*directive.precision * kDecimalBase + digit, kWidestField);
      } else if (c == '0' && directive.width == 0) {
        directive.zero = true;
      } else {
        // Capping after each digit keeps a long run of digits from overflowing.
        directive.width = std::min(directive.width * kDecimalBase + digit, kWidestField);
      }
    } else if (DebugFormatIsLongMark(c)) {
      directive.isLong = true;
    } else if (c == '*') {
      ApplyStar(directive, inPrecision, star());
    } else {
      directive.conversion = c;
      break;
    }
  }
  return at;
}

std::size_t DirectiveArgumentSize(const FormatDirective& directive) {
  return DebugArgumentSize(directive.conversion, directive.isLong);
}

}  // namespace vorel::rendering
