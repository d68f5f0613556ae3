// --board as a user gives it: vorel-sim boots the board's own image on a
// platform with the board's devices, decode names a record's row and names
// from the board file, and a board that is not there, or a native build of
// another board, is refused before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Tests/Tool/ProgramRun.h"
#include "Tools/vorel-board/BoardFile.h"

namespace vorel::sim::test {
namespace {

#ifdef VOREL_EMULATED_SIM
constexpr const char* kSim = VOREL_EMULATED_SIM;
#else
constexpr const char* kSim = VOREL_NATIVE_SIM;
#endif

// Slot 36 of the example board (0x80202C04: class 0x2C, code 1, severity 0x09, tag 0x0187), header only.
const std::string kExampleRow36 = "87011c00042c208001092c0001001418030e091a1418030e091a01000000";
// Slot 6 of both boards (0x801000B1), header only.
const std::string kRow6 = "bf011c00b1001080010f08000100141803000000141803000000" "01000000";
const std::string kUnlisted = "bf011c00990010800100080001001418030e091a1418030e091a01000000";

struct DecodeCase {
  const char* name;
  std::string board;
  std::string record;
  std::string line;  // the line after the record's bytes
};

const DecodeCase kDecodeCases[] = {
    {"NamedRow", "example", kExampleRow36,
     "  board example: row 36, event \"Power supply redundancy lost\", class 0x2C \"power supply\", severity 0x09 "
     "\"major\""},
    {"RowWithoutNames", "default", kRow6, "  board default: row 6, class 0x08, severity 0x0F"},
    {"TheSameValueOnAnotherBoard", "example", kRow6, "  board example: row 6, class 0x08, severity 0x0F"},
    {"NoRowListsTheValue", "example", kUnlisted, "  board example: no row lists 0x80100099"},
    {"ARowOfOneBoardOnlyOnTheOther", "default", kExampleRow36, "  board default: no row lists 0x80202C04"},
    {"TagAlone", "example", "bf01", "  board example: no header, so no row to match"},
};

class BoardDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(BoardDecodeTest, NamesTheRowThatMatched) {
  const ProgramRun run = RunProgram(kSim, {"decode", "--board", GetParam().board, GetParam().record});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("\n" + GetParam().line + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Decode, BoardDecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(BoardOption, DecodeWithoutABoardSaysNothingOfOne) {
  const ProgramRun run = RunProgram(kSim, {"decode", kExampleRow36});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.find("board"), std::string::npos);
  const ProgramRun json = RunProgram(kSim, {"decode", "--json", kExampleRow36});
  EXPECT_FALSE(nlohmann::json::parse(json.out)["records"][0].contains("board"));
}

TEST(BoardOption, DecodedJsonCarriesTheRowAndItsNames) {
  const ProgramRun run = RunProgram(kSim, {"decode", "--json", "--board", "example", kExampleRow36, kRow6});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const nlohmann::json records = nlohmann::json::parse(run.out)["records"];
  EXPECT_EQ(records[0]["board"], nlohmann::json::parse(R"({"name": "example", "row": 36,
      "event": "Power supply redundancy lost", "class_name": "power supply", "severity_name": "major"})"));
  EXPECT_EQ(records[1]["board"], nlohmann::json::parse(R"({"name": "example", "row": 6,
      "event": null, "class_name": null, "severity_name": null})"));
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string error;
};

const std::string kBoards = std::string(VOREL_SOURCE_ROOT) + "/Boards";

const RefusedCase kRefusedCases[] = {
    {"NoSuchBoard", {"--board", "nosuch"}, ": nosuch: is not a board: there is no " + kBoards + "/nosuch/board.toml\n"},
    {"NotABoardName", {"--board", "../default"},
     ": ../default: is not a board name (letters, digits, '-' and '_': a folder of Boards/)\n"},
    {"DecodeNoSuchBoard", {"decode", "--board", "nosuch", "bf01"},
     ": nosuch: is not a board: there is no " + kBoards + "/nosuch/board.toml\n"},
    {"BoardIsARunOption", {"--board", "example", "decode", "bf01"},
     ": a run's options do not go with 'decode', which takes its own after it ("},
};

class BoardRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(BoardRefusedTest, NothingRunsAndTheStatusIsTwo) {
  const ProgramRun run = RunProgram(kSim, GetParam().arguments);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(GetParam().error), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Refused, BoardRefusedTest, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(BoardOption, ANativeBuildRunsOnlyItsOwnBoard) {
  const ProgramRun run = RunProgram(VOREL_NATIVE_SIM, {"--board", "example"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err,
            "vorel-sim-native: this program's module is built for the board 'default', not 'example': use the native "
            "build of that board (-DVOREL_BOARD=example)\n");
}

// Each shipped board's build boots on a platform with its devices where its
// file puts them: the default boot logs its records without a fault, as on the
// default board (the qemu board's bank is the clock's own CMOS bank).
TEST(BoardOption, TheDefaultBootRunsOnEveryShippedBoard) {
#ifndef VOREL_EMULATED_SIM
  GTEST_SKIP() << "this build has no emulated vorel-sim";
#else
  const ProgramRun onDefault = RunProgram(VOREL_EMULATED_SIM, {"--quiet"});
  ASSERT_EQ(onDefault.exitStatus, 0) << onDefault.err;
  for (const char* board : {"example", "qemu"}) {
    SCOPED_TRACE(board);
    const ProgramRun run = RunProgram(VOREL_EMULATED_SIM, {"--quiet", "--board", board});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find(",", run.out.find("records logged"))),
              onDefault.out.substr(0, onDefault.out.find(",", onDefault.out.find("records logged"))));
  }
#endif
}

// The example board's longest text, 226 characters, in a record of 258 bytes:
// Length 256, the text and two zeros filling the payload, on the board's image.
TEST(BoardOption, TheExampleBoardsLongestTextReachesItsRecordWhole) {
#ifndef VOREL_EMULATED_SIM
  GTEST_SKIP() << "this build has no emulated vorel-sim";
#else
  const board::BoardFile example = board::LoadBoardFile(kBoards + "/example/board.toml");
  const board::EventRow& row = example.events[36];
  ASSERT_EQ(row.text.size(), board::kLongestText);
  const std::string scenario =
      WriteTemporaryScenario("board-longest-text.toml", "[[report]]\nvalue = 0x80202C04\ndata_type = 0\n");
  const ProgramRun run = RunProgram(VOREL_EMULATED_SIM, {scenario, "--json", "--board", "example"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const nlohmann::json record = nlohmann::json::parse(run.out)["reports"][0]["records"][0];
  EXPECT_EQ(record["size"], 258);
  EXPECT_EQ(record["decoded"]["header"]["length"], 256);
  std::string payload;
  for (const char c : row.text) {
    payload += fmt::format("{:02x}", static_cast<unsigned char>(c));
  }
  EXPECT_EQ(record["bytes"].get<std::string>().substr(60), payload + "0000");
#endif
}

}  // namespace
}  // namespace vorel::sim::test
