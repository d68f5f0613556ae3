// The QEMU board's debug-console lines read back: records go to the report they
// followed, the payload address and the worker's result to theirs, the
// firmware's own lines are passed over, and a board line that does not read is
// an error rather than a record lost.
#include <gtest/gtest.h>

#include <string>

#include "Tools/vorel-sim/Ovmf/BoardConsole.h"
#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim::test {
namespace {

TEST(BoardConsoleTest, RecordsResultsAndAddressesGoToTheReportTheyFollow) {
  const BoardConsole console = ReadBoardConsole(
      "Some line of the firmware's own\n"
      "vorel-board router 00000000\n"
      "vorel-board clock-before 530026000900041403242602008020\n"
      "vorel-record 00000001 0002 BEEF\n"
      "vorel-replay report 00000000\n"
      "vorel-record 00000001 0003 0102FF\n"
      "vorel-record 00000002 0000 \n"
      "vorel-replay address 0EF3E480\n"
      "vorel-replay result 00000000\n"
      "vorel-replay report 00000001\n"
      "vorel-replay result 80000002\n"
      "vorel-replay replayed 00000002\n"
      "vorel-board clock-end 540026000900041403242602008020\n");
  ASSERT_TRUE(console.routerStatus);
  EXPECT_EQ(*console.routerStatus, 0u);
  ASSERT_TRUE(console.clockBefore);
  EXPECT_EQ(console.clockBefore->timeAndControl[0x00], 0x53);
  EXPECT_EQ(console.clockBefore->timeAndControl[0x0A], 0x26);
  EXPECT_EQ(console.clockBefore->timeAndControl[0x0D], 0x80);
  EXPECT_EQ(console.clockBefore->century, 0x20);
  EXPECT_FALSE(console.clockAfter);
  ASSERT_TRUE(console.clockEnd);
  EXPECT_EQ(console.clockEnd->timeAndControl[0x00], 0x54);
  ASSERT_EQ(console.beforeReplay.records.size(), 1u);
  EXPECT_EQ(console.beforeReplay.records[0].bytes, (std::vector<std::uint8_t>{0xBE, 0xEF}));
  ASSERT_EQ(console.reports.size(), 2u);
  ASSERT_EQ(console.reports[0].records.size(), 2u);
  EXPECT_EQ(console.reports[0].records[0].kind, 1u);
  EXPECT_EQ(console.reports[0].records[0].bytes, (std::vector<std::uint8_t>{0x01, 0x02, 0xFF}));
  EXPECT_EQ(console.reports[0].records[1].kind, 2u);
  EXPECT_TRUE(console.reports[0].records[1].bytes.empty());
  EXPECT_EQ(console.reports[0].address, 0x0EF3E480u);
  EXPECT_EQ(console.reports[0].result, 0u);
  EXPECT_TRUE(console.reports[1].records.empty());
  EXPECT_FALSE(console.reports[1].address);
  EXPECT_EQ(console.reports[1].result, 0x80000002u);
  EXPECT_EQ(console.replayEnd, "replayed");
  EXPECT_EQ(console.replayEndValue, 2u);

  // The order the lines came in, untimed: QEMU keeps no virtual time.
  using Kind = StageEvent::Kind;
  EXPECT_EQ(console.reports[0].events, (std::vector<StageEvent>{{Kind::kRecord, 0, std::nullopt},
                                                                {Kind::kRecord, 1, std::nullopt},
                                                                {Kind::kResult, 0, std::nullopt}}));
  EXPECT_EQ(console.reports[1].events, (std::vector<StageEvent>{{Kind::kResult, 0, std::nullopt}}));
}

// A record the worker logs while a nested report runs comes before the outer
// report's result: the events keep that order, whatever the lists hold.
TEST(BoardConsoleTest, EventsKeepTheOrderOfTheirLines) {
  const BoardConsole console = ReadBoardConsole(
      "vorel-replay report 00000000\n"
      "vorel-record 00000001 0001 0A\n"
      "vorel-replay address 0EF3E480\n"
      "vorel-record 00000001 0001 0B\n"
      "vorel-replay result 80000002\n");
  ASSERT_EQ(console.reports.size(), 1u);
  using Kind = StageEvent::Kind;
  EXPECT_EQ(console.reports[0].events, (std::vector<StageEvent>{{Kind::kRecord, 0, std::nullopt},
                                                                {Kind::kRecord, 1, std::nullopt},
                                                                {Kind::kResult, 0, std::nullopt}}));
  EXPECT_EQ(console.reports[0].records[1].bytes, std::vector<std::uint8_t>{0x0B});
}

// The module's diagnostics records: before the replay they are the start-up's,
// then each report's, each the next message or assertion of its stage, in
// order with the records.
TEST(BoardConsoleTest, DiagnosticsTakeTheirPlaceAmongTheEvents) {
  const BoardConsole console = ReadBoardConsole(
      "vorel-diagnostic 00000001 0002 4000\n"
      "vorel-replay report 00000000\n"
      "vorel-diagnostic 00000002 0003 0A0B0C\n"
      "vorel-record 00000001 0001 0A\n"
      "vorel-diagnostic 00000001 0001 01\n"
      "vorel-diagnostic 00000002 0001 02\n"
      "vorel-replay result 00000000\n");
  using Kind = StageEvent::Kind;
  EXPECT_EQ(console.beforeReplay.events, (std::vector<StageEvent>{{Kind::kMessage, 0, std::nullopt}}));
  ASSERT_EQ(console.beforeReplay.diagnostics.size(), 1u);
  EXPECT_EQ(console.beforeReplay.diagnostics[0].bytes, (std::vector<std::uint8_t>{0x40, 0x00}));
  ASSERT_EQ(console.reports.size(), 1u);
  const ReplayedOnBoard& report = console.reports[0];
  EXPECT_EQ(report.events, (std::vector<StageEvent>{{Kind::kAssertion, 0, std::nullopt},
                                                    {Kind::kRecord, 0, std::nullopt},
                                                    {Kind::kMessage, 0, std::nullopt},
                                                    {Kind::kAssertion, 1, std::nullopt},
                                                    {Kind::kResult, 0, std::nullopt}}));
  ASSERT_EQ(report.diagnostics.size(), 3u);
  EXPECT_EQ(report.diagnostics[0].kind, 2u);
  EXPECT_EQ(report.diagnostics[0].bytes, (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(report.diagnostics[2].bytes, std::vector<std::uint8_t>{0x02});
  EXPECT_THROW(ReadBoardConsole("vorel-diagnostic 00000003 0001 01\n"), RunnerError) << "a kind the board has not";
}

// The board's last line ends what is read: the firmware boots on and its
// status codes can bring more records, and QEMU may be stopped halfway through
// a line. A last line without its end is not read either.
TEST(BoardConsoleTest, NothingAfterTheBoardsLastLineAndNoUnendedLineIsRead) {
  const std::string replay =
      "vorel-replay report 00000000\n"
      "vorel-record 00000001 0001 0A\n"
      "vorel-replay result 00000000\n"
      "vorel-replay replayed 00000001\n";
  const std::string end = "vorel-board clock-end 540026000900041403242602008020\n";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a record after the end", replay + end + "vorel-record 00000001 0001 0C\n"},
      {"a half-written record after the end", replay + end + "vorel-record 00000001 00"},
      {"a line that does not read after the end", replay + end + "vorel-board started\n"},
      {"a half-written end line", replay + "vorel-board clock-end 5400260009"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    const BoardConsole console = ReadBoardConsole(text);
    ASSERT_EQ(console.reports.size(), 1u);
    EXPECT_EQ(console.reports[0].records.size(), 1u);
    EXPECT_EQ(console.reports[0].events.size(), 2u);
    EXPECT_EQ(console.replayEnd, "replayed");
  }
  EXPECT_FALSE(ReadBoardConsole(replay + "vorel-board clock-end 5400260009").clockEnd) << "not yet written";
  EXPECT_TRUE(ReadBoardConsole(replay + end).clockEnd);
}

TEST(BoardConsoleTest, AReportWithoutAResultLineHasNone) {
  const BoardConsole console = ReadBoardConsole("vorel-replay report 00000000\nvorel-replay no-file 8000000E\n");
  ASSERT_EQ(console.reports.size(), 1u);
  EXPECT_FALSE(console.reports[0].result) << "the worker was never called";
  EXPECT_EQ(console.replayEnd, "no-file");
  EXPECT_EQ(console.replayEndValue, 0x8000000Eu);
}

TEST(BoardConsoleTest, ABoardLineThatDoesNotReadIsAnError) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"record bytes fewer than its size", "vorel-record 00000001 0003 0102\n"},
      {"record bytes not hexadecimal", "vorel-record 00000001 0001 ZZ\n"},
      {"record kind missing", "vorel-record\n"},
      {"router status not a number", "vorel-board router OK\n"},
      {"clock registers one byte short", "vorel-board clock-end 5400260009001403\n"},
      {"an unknown board line", "vorel-board started 00000000\n"},
      {"an unknown replay line", "vorel-replay started 00000000\n"},
      {"reports out of order", "vorel-replay report 00000001\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ReadBoardConsole(text), RunnerError);
  }
}

}  // namespace
}  // namespace vorel::sim::test
