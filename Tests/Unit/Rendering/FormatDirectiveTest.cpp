// The one scan of a debug-format directive that the renderer and the unit tests'
// recorder share: where the conversion is, what the flags, width and precision
// are (stars taking their values in order), and how many argument bytes follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DiagnosticRecords.h"
#include "Platform/Rendering/FormatDirective.h"

namespace vorel::rendering {
namespace {

struct DirectiveCase {
  const char* name;
  const char* format;          // the directive starts at index 0
  std::vector<std::int32_t> stars;  // the values its '*'s take, in order
  std::size_t conversionAt;    // the format's length when cut off
  char conversion;
  std::size_t width;
  std::optional<std::size_t> precision;
  bool left;
  bool zero;
  std::size_t argumentSize;
};

const DirectiveCase kCases[] = {
    {"Plain", "%x", {}, 1, 'x', 0, std::nullopt, false, false, 4},
    {"LongHex", "%lx", {}, 2, 'x', 0, std::nullopt, false, false, 8},
    {"ZeroFilledWidth", "%08X", {}, 3, 'X', 8, std::nullopt, false, true, 4},
    {"LeftWidthPrecision", "%-12.3a", {}, 6, 'a', 12, 3, true, false, 4},
    {"StarWidthAndPrecision", "%*.*d", {7, 2}, 4, 'd', 7, 2, false, false, 4},
    {"NegativeStarLeftJustifies", "%*d", {-5}, 2, 'd', 5, std::nullopt, true, false, 4},
    {"NegativeStarPrecisionIsZero", "%.*a", {-1}, 3, 'a', 0, 0, false, false, 4},
    {"WidthBounded", "%99999d", {}, 6, 'd', 256, std::nullopt, false, false, 4},
    {"Percent", "%%", {}, 1, '%', 0, std::nullopt, false, false, 0},
    {"UnknownConversionTakesNothing", "%#x", {}, 1, '#', 0, std::nullopt, false, false, 0},
    {"CutOff", "%-08l", {}, 5, '\0', 8, std::nullopt, true, true, 0},
    {"LongPointer", "%Lp", {}, 2, 'p', 0, std::nullopt, false, false, 8},
    {"StatusIsAWord", "%lr", {}, 2, 'r', 0, std::nullopt, false, false, 4},
};

void PrintTo(const DirectiveCase& directiveCase, std::ostream* out) { *out << directiveCase.name; }

class ScanDirectiveTest : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(ScanDirectiveTest, ReadsTheDirective) {
  const DirectiveCase& c = GetParam();
  std::size_t starsTaken = 0;
  FormatDirective directive;
  const std::size_t at = ScanDirective(c.format, 0, directive, [&] { return c.stars.at(starsTaken++); });
  EXPECT_EQ(at, c.conversionAt);
  EXPECT_EQ(starsTaken, c.stars.size());
  EXPECT_EQ(directive.conversion, c.conversion);
  EXPECT_EQ(directive.width, c.width);
  EXPECT_EQ(directive.precision, c.precision);
  EXPECT_EQ(directive.left, c.left);
  EXPECT_EQ(directive.zero, c.zero);
  EXPECT_EQ(DirectiveArgumentSize(directive), c.argumentSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanDirectiveTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The module packs a message by the same grammar: every character it passes
// over inside a directive (a flag, the long mark, '*') the renderer passes over
// too, and every other one ends the directive as its conversion. A character
// the two read apart would shift every argument after it.
TEST(ScanDirectiveGrammarTest, EveryCharacterEndsADirectiveExactlyWhenThePackingRuleSaysSo) {
  for (int code = 1; code < 256; code++) {
    const char c = static_cast<char>(code);
    SCOPED_TRACE(code);
    const bool passedOver = DebugFormatIsFlag(c) || DebugFormatIsLongMark(c) || c == '*';
    const std::string format = std::string("%") + c + "d";
    FormatDirective directive;
    const std::size_t at = ScanDirective(format, 0, directive, [] { return 1; });
    EXPECT_EQ(at, passedOver ? 2u : 1u);
    EXPECT_EQ(directive.conversion, passedOver ? 'd' : c);
    if (passedOver) {
      EXPECT_EQ(DirectiveArgumentSize(directive), DebugFormatIsLongMark(c) ? 8u : 4u);
    }
  }
}

}  // namespace
}  // namespace vorel::rendering
