// The reports file the QEMU board reads: its header, each report's request as
// the board's layout places it, the payload after it and the padding to 4 bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/QemuBoardPeim/ReplayedReports.h"
#include "Tools/vorel-sim/Ovmf/ReplayedReportsFile.h"
#include "Tools/vorel-sim/ReplayPlan.h"
#include "Tools/vorel-sim/ScenarioParser.h"

namespace vorel::sim::test {
namespace {

// Copies a T out of the bytes at `offset`. The copy goes through memcpy because a record can start
// at an address not aligned for T, and reading it through a cast pointer would break the aliasing
// rules. T must be trivially copyable.
template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value;
  EXPECT_LE(offset + sizeof value, bytes.size());
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST(ReplayedReportsFileTest, EachReportIsItsRequestThenItsPayloadPaddedToFourBytes) {
  const Scenario scenario = ParseScenario(R"(
[[report]]
value = 0x801000B1
data_type = 3
payload = "01 02 03 04 05"
repeat = 2

[[report]]
value = 0x801000BB
type = 0x80000002
data_type = 0
size = 7
)",
                                          "reports.toml");
  const std::vector<std::uint8_t> file = ReplayedReportsFile(PlanReplay(scenario).requests);
  const auto header = At<REPLAYED_REPORTS_HEADER>(file, 0);
  EXPECT_EQ(header.Signature, 0x54505256u);
  // `repeat = 2` becomes two records rather than a count in one: 2 + 1 = 3.
  EXPECT_EQ(header.Count, 3u);

  constexpr std::size_t kWithPayload = sizeof(REPLAYED_REPORT) + 8;  // 5 bytes, padded
  // An ASSERT, since the reads below index by these sizes. The last report adds its bare record
  // only: its size of 7 brings no payload bytes.
  ASSERT_EQ(file.size(), sizeof header + 2 * kWithPayload + sizeof(REPLAYED_REPORT));
  for (std::size_t index = 0; index < 2; index++) {
    SCOPED_TRACE("repetition " + std::to_string(index + 1));
    const std::size_t at = sizeof header + index * kWithPayload;
    const auto report = At<REPLAYED_REPORT>(file, at);
    // The scenario gives the first report no type, so 2 is the default.
    EXPECT_EQ(report.Request.Type, 2u);
    EXPECT_EQ(report.Request.Value, 0x801000B1u);
    EXPECT_EQ(report.Request.Instance, 0u);
    // No size is given either, so it follows from the five payload bytes.
    EXPECT_EQ(report.Request.Size, 5u);
    EXPECT_EQ(report.Request.DataType, 3u);
    EXPECT_EQ(report.Request.Placement, EVENT_REPORTER_PAYLOAD_IN_BUFFER);
    EXPECT_EQ(report.PayloadLength, 5u);
    // The three zeros are padding. PayloadLength stays 5, while the next record starts 8 bytes
    // after this payload begins.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + at + sizeof report, file.begin() + at + kWithPayload),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
  }
  const auto last = At<REPLAYED_REPORT>(file, sizeof header + 2 * kWithPayload);
  EXPECT_EQ(last.Request.Type, 0x80000002u);
  EXPECT_EQ(last.Request.Value, 0x801000BBu);
  EXPECT_EQ(last.Request.Size, 7u) << "the size as given, without a payload";
  EXPECT_EQ(last.Request.DataType, 0u);
  EXPECT_EQ(last.Request.Placement, EVENT_REPORTER_ADDRESS_AS_GIVEN);
  EXPECT_EQ(last.Request.DataAddress, 0u);
  EXPECT_EQ(last.PayloadLength, 0u);
}

}  // namespace
}  // namespace vorel::sim::test
