// The benchmark's throughput line: a rate only where the timed reports took a
// time the host's clock could see beside a run of one.
#include <gtest/gtest.h>

#include "Benchmarks/ThroughputText.h"

namespace vorel::bench {
namespace {

TEST(ThroughputText, ARateOnlyForReportsThatTookTime) {
  struct Case {
    const char* name;
    std::uint32_t reports;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {"a full replay", 1999, 0.168, "     11899 reports/s  (0.168 s)"},
      {"a short one", 9, 0.0015, "      6000 reports/s  (0.002 s)"},
      {"below the run of one", 1, -0.010, "not measured: too few reports to time (1 beside a run of one)"},
      {"no time at all", 1, 0.0, "not measured: too few reports to time (1 beside a run of one)"},
      {"no reports", 0, 0.5, "not measured: too few reports to time (0 beside a run of one)"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ThroughputText(row.reports, row.seconds), row.text);
    EXPECT_EQ(ReportsPerSecond(row.reports, row.seconds).has_value(), row.text[0] == ' ');
  }
}

}  // namespace
}  // namespace vorel::bench
