// A console line read while QEMU writes it is whole only once its newline has
// arrived: the one rule the board's lines and the boot's end are read by.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "Tools/vorel-sim/Ovmf/EndedLines.h"

namespace vorel::sim::test {
namespace {

TEST(EndedLinesTest, ALineCountsOnlyOnceItsNewlineHasArrived) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"vorel-board clock-end 5500", {}},
      {"vorel-board router 00000000\n", {"vorel-board router 00000000"}},
      {"first\nhalf-writ", {"first"}},
      {"first\n\nthird\n", {"first", "", "third"}},
      {"carriage\r\n", {"carriage\r"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.text);
    EXPECT_EQ(EndedLines(each.text), each.lines);
  }
}

}  // namespace
}  // namespace vorel::sim::test
