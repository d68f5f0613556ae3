// One directive of a debug message format ("%-08lx", "%*.*a", "%%"), read the
// way debug message records pack their arguments. The renderer, which turns a
// record into text, and the unit tests' recorder, which takes a call's variable
// arguments, both read formats with this one scan, so the two cannot disagree
// on which arguments a format takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vorel::rendering {

struct FormatDirective {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool isLong = false;
  std::size_t width = 0;
  std::optional<std::size_t> precision;
  char conversion = '\0';
};

// Gives the 4-byte argument a '*' takes, in order of the format.
using StarArgument = std::function<std::int32_t()>;

// Reads the directive whose '%' is at `format[percent]`: flags, width, precision
// (a '*' takes its value from `star`; a negative width left-justifies) and the
// long mark, up to the conversion character. Returns the conversion's index, or
// format.size() when the format ends before one.
std::size_t ScanDirective(std::string_view format, std::size_t percent, FormatDirective& directive,
                          const StarArgument& star);

// The bytes the conversion takes from the packed arguments, by the rule the
// module packs them with (DebugArgumentSize): 0 for %% and unknown ones.
std::size_t DirectiveArgumentSize(const FormatDirective& directive);

}  // namespace vorel::rendering
