// The tool's programs run as a user runs them: their exit statuses, and what the
// default boot and the fault scenarios print. Every test runs once per program
// this build has (vorel-sim, and vorel-sim-native when the native build is there).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "Tests/Tool/ProgramRun.h"

namespace vorel::sim::test {
namespace {

using Json = nlohmann::json;

// The parameter is one program, and each helper call starts it as a new process, so no simulator
// state carries over from one run to the next.
class ToolProgramTest : public ::testing::TestWithParam<ToolProgram> {
 protected:
  ProgramRun Run(const std::vector<std::string>& arguments) const { return RunProgram(GetParam().path, arguments); }

  // The exit status is deliberately not checked here: a scenario that ends in a fault exits with 1
  // and still prints its document. If nothing was printed, parse throws and the test fails there.
  Json RunJson(const std::string& scenario) const {
    const ProgramRun run = Run({scenario, "--json"});
    return Json::parse(run.out);
  }
};

struct ExitCase {
  const char* name;
  std::vector<std::string> arguments;
  // 0 is a completed run, 1 a run that ended in a fault, and 2 a command line or scenario that was
  // refused.
  int status;
  // Words standard error must hold; empty for none.
  const char* error;
};

// The list is built on the first call, inside a running test, and then kept. The temporary
// scenarios are therefore written once per test process, however many programs are tried.
const std::vector<ExitCase>& ExitCases() {
  // Positions in the errors are line:column, counted from 1, and point at the part at fault. In
  // "value = 0x80zz" column 13 is the first z; in "assert_action = 300" column 17 is the 3; an
  // unknown key is reported at its own start, column 1. Reports are counted from 1 too, so the
  // first [[report]] is report[1].
  static const std::vector<ExitCase> cases{
      {"DefaultScenario", {}, 0, ""},
      {"DefaultScenarioAsJson", {"--json"}, 0, ""},
      {"DefaultScenarioWithTrace", {"--trace-io"}, 0, ""},
      {"Help", {"--help"}, 0, ""},
      {"MissingFile", {"/nonexistent/scenario.toml"}, 2, "/nonexistent/scenario.toml: cannot be read"},
      {"Folder", {"/tmp"}, 2, "/tmp: is a folder"},
      {"Device", {"/dev/zero"}, 2, "/dev/zero: is not a regular file"},
      {"SyntaxError", {WriteTemporaryScenario("syntax.toml", "[clock\n")}, 2, "syntax.toml:1:"},
      {"SyntaxErrorInAValue", {WriteTemporaryScenario("value.toml", "[[report]]\nvalue = 0x80zz\n")}, 2,
       "value.toml:2:13: key 'report[1].value': not valid TOML"},
      {"UnknownKey", {WriteTemporaryScenario("unknown.toml", "[clock]\nzone = 1\n")}, 2,
       "unknown.toml:2:1: key 'clock.zone': unknown key"},
      {"WrongType", {WriteTemporaryScenario("type.toml", "[[report]]\nvalue = \"x\"\n")}, 2,
       "type.toml:2:9: key 'report[1].value': expected an integer"},
      {"OutOfRange", {WriteTemporaryScenario("range.toml", "[cmos]\nassert_action = 300\n")}, 2,
       "range.toml:2:17: key 'cmos.assert_action': 300 is out of range"},
      {"UnknownOption", {"--frobnicate"}, 2, "frobnicate"},
      {"TwoScenarios", {ShippedScenario("default-boot.toml"), ShippedScenario("default-boot.toml")}, 2, ""},
      {"FaultDeadLoop", {ShippedScenario("fault-dead-loop.toml")}, 1, "dead-loop"},
      {"FaultUnmappedAddress", {ShippedScenario("fault-unmapped-address.toml")}, 1, "unmapped-access"},
      {"FaultRunaway", {ShippedScenario("fault-runaway.toml")}, 1, "runaway"},
  };
  return cases;
}

TEST_P(ToolProgramTest, ExitStatuses) {
  for (const ExitCase& exitCase : ExitCases()) {
    // All rows share one test, so the row's name has to be attached to each failure. The checks
    // don't stop the loop, and one bad row doesn't hide the rest.
    SCOPED_TRACE(exitCase.name);
    const ProgramRun run = Run(exitCase.arguments);
    EXPECT_EQ(run.exitStatus, exitCase.status) << run.err;
    EXPECT_NE(run.err.find(exitCase.error), std::string::npos) << run.err;
    // A refused scenario must leave standard output empty, so that a reader of the JSON never gets
    // half a document. The two rows that misuse the command line itself are left out of this
    // check. The names are compared as std::string because comparing the char pointers would
    // compare addresses.
    if (exitCase.status == 2 && std::string(exitCase.name) != "UnknownOption" &&
        std::string(exitCase.name) != "TwoScenarios") {
      EXPECT_EQ(run.out, "") << "nothing is run, so nothing is reported";
    }
  }
}

// 2024-03-14 09:26, the default clock, as an event stamp.
constexpr const char* kStamp = "1418030e091a";
// Six bytes, as in the stamp above, which reads 0x14 0x18 for 2024, then month 3, day 14, hour 9
// and minute 26. The zero form fills the first-time field of a value that was already reported.
constexpr const char* kZeroStamp = "000000000000";

// A record of tag 0x01BF: the header fields in order, then the payload.
std::string Record(const char* lengthLe, const char* valueLe, const char* severity, const char* classLe,
                   const char* codeLe, bool first, const std::string& payload) {
  // Multi-byte fields are little-endian and passed in already swapped. The length counts
  // everything after the two tag bytes, itself included: 28 header bytes plus the payload. Four
  // payload bytes give 32, "2000"; the cut payload of 228 gives 256, "0001". The fixed "01" is the
  // marker, and "01000000" after the two stamps is the count of 1.
  return std::string("bf01") + lengthLe + valueLe + "01" + severity + classLe + codeLe + (first ? kStamp : kZeroStamp) +
         kStamp + "01000000" + payload;
}

// Gives consecutive byte values as lowercase hex, high digit first. Bytes(0, 228) runs from 00 to
// e3; past ff the mask wraps the value to 00, which keeps the digit index within the table.
std::string Bytes(unsigned first, unsigned count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned index = 0; index < count; index++) {
    const unsigned byte = (first + index) & 0xFF;
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

// Reports and repetitions both count from 1, and each repetition is an entry of its own in the
// document. The record strings may hold spaces for readability; the test removes them before
// comparing.
struct ExpectedReport {
  unsigned report;
  unsigned repetition;
  std::uint32_t value;
  const char* result;
  std::vector<std::string> records;
  std::vector<std::string> messages;
};

TEST_P(ToolProgramTest, DefaultBootShowsEveryKindOfRecord) {
  const ProgramRun run = Run({"--json"});
  // Parsing is pointless after a failed run, so this stops the test and shows what the program
  // wrote to standard error.
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Json document = Json::parse(run.out);

  EXPECT_EQ(document["start"]["status"], "EFI_SUCCESS");
  EXPECT_EQ(document["start"]["registered"], true);
  // The whole array is compared, so a second start-up message would fail here as well. Level 64 is
  // 0x40, the level the readable report calls "info".
  EXPECT_EQ(document["start"]["messages"],
            Json::parse(R"([{"level": 64, "format": "%a\n", "text": "VorelEventWorkerPeiDriverEntryPoint\n"}])"));
  EXPECT_EQ(document["fault"], nullptr);

  // The first row is spelled out whole, which pins the layout that Record assembles for the
  // others. Its length "2600" is 38, 28 header bytes and 10 of payload. Both repetitions of report
  // 2 have a zero first stamp because report 1 already used their value, so the rows depend on
  // their order.
  const std::vector<ExpectedReport> expected{
      // The typical event: 10 payload bytes, both stamps.
      {1, 1, 0x801000B1, "EFI_SUCCESS",
       {"bf012600b1001080010f080001001418030e091a1418030e091a010000000102030405060708090a"}, {}},
      // The same value again: FirstTime zero.
      {2, 1, 0x801000B1, "EFI_SUCCESS", {Record("2000", "b1001080", "0f", "0800", "0100", false, "11121314")}, {}},
      {2, 2, 0x801000B1, "EFI_SUCCESS", {Record("2000", "b1001080", "0f", "0800", "0100", false, "11121314")}, {}},
      // Text payload, event code 1: from the text's first byte to its zero.
      {3, 1, 0x801000C1, "EFI_SUCCESS",
       {Record("2e00", "c1001080", "0f", "0a00", "0100", true, "435055302074686572 6d616c207472697000")}, {}},
      // Text payload, event code 3: severity from payload byte 8, text from byte 6.
      {4, 1, 0x801000AD, "EFI_SUCCESS", {Record("2500", "ad001080", "02", "0500", "0300", true, "2020024449 4d4d3000")},
       {}},
      // Table text, empty in every row: the header alone.
      {5, 1, 0x801000BB, "EFI_SUCCESS", {Record("1c00", "bb001080", "0f", "1400", "0100", true, "")}, {}},
      // A data type without payload: the header alone.
      {6, 1, 0x801000BC, "EFI_SUCCESS", {Record("1c00", "bc001080", "0f", "1400", "0200", true, "")}, {}},
      // Size 300: cut to 228 bytes, the error message, EFI_INVALID_PARAMETER.
      {7, 1, 0x801000C7, "EFI_INVALID_PARAMETER", {Record("0001", "c7001080", "09", "2a00", "0100", true, Bytes(0, 228))},
       {"VorelStatusCodeWorkerConsumer: Data size > 228 \n"}},
      // A value no row lists: nothing.
      {8, 1, 0x801000A6, "EFI_SUCCESS", {}, {}},
  };

  // The loop indexes both lists with one counter, so a difference in length has to stop the test
  // before it.
  ASSERT_EQ(document["reports"].size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); index++) {
    const Json& report = document["reports"][index];
    const ExpectedReport& want = expected[index];
    SCOPED_TRACE("report " + std::to_string(want.report) + "." + std::to_string(want.repetition));
    EXPECT_EQ(report["report"], want.report);
    EXPECT_EQ(report["repetition"], want.repetition);
    EXPECT_EQ(report["value"], want.value);
    EXPECT_EQ(report["result"], want.result);
    std::vector<std::string> records;
    for (const Json& record : report["records"]) {
      EXPECT_EQ(record["kind"], 1);
      // Two hex digits stand for each byte.
      EXPECT_EQ(record["size"].get<std::size_t>() * 2, record["bytes"].get<std::string>().size());
      records.push_back(record["bytes"]);
    }
    std::vector<std::string> wanted;
    // Taken by value, since the spaces are erased from the copy and the expected table is
    // constant.
    for (std::string record : want.records) {
      std::erase(record, ' ');
      wanted.push_back(record);
    }
    // The lists are compared whole: a missing, extra or reordered record fails, not only a changed
    // one.
    EXPECT_EQ(records, wanted);
    std::vector<std::string> messages;
    for (const Json& message : report["messages"]) {
      messages.push_back(message["text"]);
    }
    EXPECT_EQ(messages, want.messages);
    EXPECT_EQ(report["assertions"], Json::array());
  }
}

TEST_P(ToolProgramTest, ReadableReportDecodesTheTypicalRecord) {
  const ProgramRun run = Run({});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // One contiguous needle, so the order of the lines is checked and nothing may come between them.
  // The fields can be read off the dump: b1 00 10 80 at offset 4 is the value 0x801000B1, and the
  // 40 bytes of the heading are the 2-byte tag plus the length of 38.
  const char* const kTypicalRecord =
      "  record 1: Log(kind 1, 40 bytes)\n"
      "    tag         0x01BF\n"
      "    length      38 (header and 10 payload bytes)\n"
      "    value       0x801000B1\n"
      "    marker      1\n"
      "    severity    0x0F\n"
      "    class       0x0008\n"
      "    code        0x0001\n"
      "    first time  14 18 03 0E 09 1A  2024-03-14 09:26\n"
      "    last time   14 18 03 0E 09 1A  2024-03-14 09:26\n"
      "    count       1\n"
      "    payload     10 bytes  \"\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x09\\x0a\"\n"
      "    bytes\n"
      "      0000  bf 01 26 00 b1 00 10 80 01 0f 08 00 01 00 14 18\n"
      "      0010  03 0e 09 1a 14 18 03 0e 09 1a 01 00 00 00 01 02\n"
      "      0020  03 04 05 06 07 08 09 0a\n";
  EXPECT_NE(run.out.find(kTypicalRecord), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  message (error): VorelStatusCodeWorkerConsumer: Data size > 228 \n"), std::string::npos);
  // This comes from the repeated value, whose first stamp is all zeros and is shown as "(zero)"
  // instead of a date.
  EXPECT_NE(run.out.find("first time  00 00 00 00 00 00  (zero)"), std::string::npos);
}

// The cut payload's message is raised before its record is handed to Log, and
// both runners say so, in the text and in each stage's events, with times that
// only go forward; the start-up's message comes before its status.
TEST_P(ToolProgramTest, EachStageIsShownInTheOrderItHappened) {
  const Json document = RunJson(ShippedScenario("default-boot.toml"));
  const std::vector<std::string> startKinds{"message", "result"};
  std::vector<std::string> kinds;
  for (const Json& event : document["start"]["events"]) {
    kinds.push_back(event["kind"]);
  }
  EXPECT_EQ(kinds, startKinds);
  EXPECT_EQ(document["start"]["events"].back()["status"], "EFI_SUCCESS");
  // The report is found by its size, so this part of the test doesn't depend on its place in the
  // scenario. The pointer refers into the document, which outlives it.
  const Json* cut = nullptr;
  for (const Json& report : document["reports"]) {
    if (report["size"] == 300) {
      cut = &report;
    }
  }
  ASSERT_NE(cut, nullptr) << "the default boot has a payload of 300 bytes";
  const Json& events = (*cut)["events"];
  ASSERT_EQ(events.size(), 3u) << events;
  // The expected object borrows the event's own time, which leaves the time free while every other
  // key must match exactly, with none added. A result event carries a status where the others
  // carry an index. The outer parentheses keep the commas inside the braces from splitting the
  // macro's arguments.
  EXPECT_EQ(events[0], (Json{{"picoseconds", events[0]["picoseconds"]}, {"kind", "message"}, {"index", 0}}));
  EXPECT_EQ(events[1], (Json{{"picoseconds", events[1]["picoseconds"]}, {"kind", "record"}, {"index", 0}}));
  EXPECT_EQ(events[2], (Json{{"picoseconds", events[2]["picoseconds"]}, {"kind", "result"}, {"status", "EFI_INVALID_PARAMETER"}}));
  for (const Json& report : document["reports"]) {
    // Restarts at zero for each report, so times are compared within one report only. Equal times
    // are accepted.
    std::uint64_t last = 0;
    for (const Json& event : report["events"]) {
      EXPECT_GE(event["picoseconds"].get<std::uint64_t>(), last) << report["report"];
      last = event["picoseconds"];
    }
    // The 1 is the result event. It can be counted for each report because every stage returns in
    // the default boot.
    EXPECT_EQ(report["events"].size(), report["records"].size() + report["messages"].size() +
                                           report["assertions"].size() + 1)
        << "every entry and the result, once";
  }

  const ProgramRun text = Run({});
  // The searches below start at this heading, so a similar line of an earlier report can't satisfy
  // them. The record's 258 bytes are the 2-byte tag and the length of 256.
  const std::size_t report = text.out.find("\nReport 7: ");
  ASSERT_NE(report, std::string::npos) << text.out;
  const std::size_t message = text.out.find(" us  message (error): VorelStatusCodeWorkerConsumer: Data size > 228", report);
  const std::size_t record = text.out.find(" us  record 1: Log(kind 1, 258 bytes)\n", report);
  const std::size_t result = text.out.find(" us  result        EFI_INVALID_PARAMETER\n", report);
  ASSERT_NE(message, std::string::npos) << text.out.substr(report);
  EXPECT_LT(message, record);
  EXPECT_LT(record, result);
}

// The report that hits the fault stays in the document, with a null result because it never
// returned, and it is the last one. Its assertion appears twice, in the report and in the fault,
// and the two must be the same object.
TEST_P(ToolProgramTest, DeadLoopEndsWithItsAssertion) {
  const Json document = RunJson(ShippedScenario("fault-dead-loop.toml"));
  ASSERT_EQ(document["reports"].size(), 1u) << "the report after the fault is not made";
  EXPECT_EQ(document["reports"][0]["result"], nullptr);
  EXPECT_EQ(document["reports"][0]["records"], Json::array());
  const Json& fault = document["fault"];
  EXPECT_EQ(fault["kind"], "dead-loop");
  EXPECT_EQ(fault["assertion"]["expression"], "VorelEventCodeData.DataHeader.Size > 0");
  EXPECT_EQ(fault["assertion"]["file"], "Universal/VorelEventWorker/Pei/VorelEventRecord.cpp");
  EXPECT_EQ(document["reports"][0]["assertions"][0], fault["assertion"]);
}

TEST_P(ToolProgramTest, UnmappedDataAddressEndsTheRun) {
  const Json document = RunJson(ShippedScenario("fault-unmapped-address.toml"));
  ASSERT_EQ(document["reports"].size(), 1u);
  // The address is a number in the report and eight hex digits in the fault's description, so both
  // must tell the same 0x100.
  EXPECT_EQ(document["reports"][0]["address"], 0x100);
  EXPECT_EQ(document["reports"][0]["result"], nullptr);
  EXPECT_EQ(document["fault"]["kind"], "unmapped-access");
  EXPECT_NE(document["fault"]["description"].get<std::string>().find("0x00000100"), std::string::npos)
      << document["fault"]["description"];
}

// The fault comes before the start-up returns, so there is no status and no report is even begun.
TEST_P(ToolProgramTest, RunawayIsGivenUp) {
  const Json document = RunJson(ShippedScenario("fault-runaway.toml"));
  EXPECT_EQ(document["fault"]["kind"], "runaway");
  EXPECT_EQ(document["start"]["status"], nullptr) << "the start-up spins in its first delay";
  EXPECT_EQ(document["reports"], Json::array());
}

TEST_P(ToolProgramTest, TraceShowsEveryPortAccessInTimeOrder) {
  const ProgramRun run = Run({"--json", "--trace-io"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Json io = Json::parse(run.out)["io"];
  // The entries are indexed directly below, so a trace that is too short has to stop the test
  // here.
  ASSERT_GT(io.size(), 3u);
  // The start-up's first register access: the clock's index port is read, to keep
  // its bit 7, then written with register A.
  EXPECT_EQ(io[0], Json::parse(R"({"picoseconds": 1000000, "space": "port", "address": 116, "width": 1,
                                   "direction": "read", "value": 0, "target": "clock index"})"));
  // Address 0x74 is the 116 of the entry above. Bit 7 was read as 0, so the value written is the
  // bare register number 0x0A; had it been set, keeping it would give 0x8A.
  EXPECT_EQ(io[1]["address"], 0x74);
  EXPECT_EQ(io[1]["direction"], "write");
  EXPECT_EQ(io[1]["value"], 0x0A);
  for (std::size_t index = 1; index < io.size(); index++) {
    // Accesses may share a time but never go back. The first failure ends the test, which avoids
    // one message for every later access.
    ASSERT_GE(io[index]["picoseconds"], io[index - 1]["picoseconds"]) << "access " << index;
  }
  // Each stage holds its own accesses: start-up, then the reports in order, together the whole list.
  const Json document = Json::parse(run.out);
  // A copy of the start-up's list, to which each report's accesses are appended in turn. Equality
  // with the full list then shows that no access is lost, counted twice or put in the wrong
  // stage's place.
  Json stages = document["start"]["io"];
  EXPECT_EQ(stages[0], io[0]);
  EXPECT_FALSE(document["reports"][0]["io"].empty()) << "a logged record's stamps are read from the clock";
  for (const Json& report : document["reports"]) {
    stages.insert(stages.end(), report["io"].begin(), report["io"].end());
  }
  EXPECT_EQ(stages, io);
}

TEST_P(ToolProgramTest, ReadableTraceIsGroupedByStageWithNamedPorts) {
  const ProgramRun run = Run({ShippedScenario("default-boot.toml"), "--trace-io"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::size_t start = run.out.find("Start-up\n");
  const std::size_t firstTrace = run.out.find("  I/O (");
  const std::size_t report = run.out.find("\nReport 1: ");
  ASSERT_NE(firstTrace, std::string::npos) << run.out;
  // A missing "Start-up" heading gives npos, the largest offset, so this comparison fails then as
  // well.
  EXPECT_LT(start, firstTrace);
  EXPECT_LT(firstTrace, report) << "the start-up's accesses come before the first report";
  EXPECT_NE(run.out.find("  I/O (", report), std::string::npos) << "and each report has its own";
  // Reads and writes of every width in the same columns.
  EXPECT_NE(run.out.find("         1.000 us  port    in8    0x0074      clock index          -> 0x00\n"),
            std::string::npos)
      << run.out.substr(firstTrace, 400);
  EXPECT_NE(run.out.find("         2.000 us  port    out8   0x0074      clock index          <- 0x0A\n"),
            std::string::npos);
  // In the format of port 0xCF8 bit 31 enables the access, and the rest of 0x80010224 is bus 1,
  // device 0, function 2, register 0x24.
  EXPECT_NE(run.out.find("  port    out32  0x0CF8      PCI address          <- 0x80010224\n"), std::string::npos);
  EXPECT_NE(run.out.find("  port    in8    0x0071      clock data           -> "), std::string::npos);
}

TEST_P(ToolProgramTest, SelectorsComeBackAsTheyWere) {
  const Json document = RunJson(ShippedScenario("selectors-restored.toml"));
  ASSERT_EQ(document["reports"].size(), 2u);
  // The second report has to assert for this test to mean anything: it makes the run read one more
  // byte, and the selectors must still come back after that.
  ASSERT_EQ(document["reports"][1]["assertions"].size(), 1u) << "the action byte is read after an assertion";
  // Everything as the scenario set it, but the clock's index: bit 7 kept, the
  // last clock register (the century, 0x32) selected.
  EXPECT_EQ(document["machine"], Json::parse(R"({"clock_index": 178, "extended_bank_index": 5,
      "pci_address": 2147483664, "super_io_index": 32, "logical_device": 3, "settings_page": 291,
      "probe_location": "00000000"})"));
}

// Two separate processes must print the same bytes, trace times included. A host time or a memory
// address in the output would break this.
TEST_P(ToolProgramTest, SameScenarioSameDocument) {
  const ProgramRun first = Run({"--json", "--trace-io"});
  const ProgramRun second = Run({"--json", "--trace-io"});
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(first.out, second.out) << "virtual time only: every run of a scenario is the same";
}

#ifdef VOREL_EMULATED_SIM
TEST(EmulatedImages, MissingImagesAreTheRunnersFailure) {
  // The helper is used for its path: the file it writes is removed and an empty folder made under
  // the same name.
  const std::string missing = WriteTemporaryScenario("no-images", "");
  std::filesystem::remove(missing);
  std::filesystem::create_directory(missing);
  // The program inherits this variable from the test process. It is unset right after the run,
  // before the checks, so that later tests don't start with the folder of this one.
  setenv("VOREL_IMAGE_DIR", missing.c_str(), 1);
  const ProgramRun run = RunProgram(VOREL_EMULATED_SIM, {});
  unsetenv("VOREL_IMAGE_DIR");
  std::filesystem::remove(missing);
  // A status of its own: neither a fault in the module (1) nor a refused scenario (2).
  EXPECT_EQ(run.exitStatus, 3) << run.err;
  EXPECT_NE(run.err.find("VorelEventWorkerPei"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// A folder holding the module image alone: the build's firmware runs it, and
// fault places go without names, which is said once.
TEST(EmulatedImages, ModuleImageWithoutItsLinkMap) {
  const std::string folder = WriteTemporaryScenario("image-alone", "");
  std::filesystem::remove(folder);
  std::filesystem::create_directory(folder);
  const std::filesystem::path image = std::filesystem::path(VOREL_BUILT_IMAGE_DIR) / "VorelEventWorkerPei.efi";
  // Only the image is copied, so the link map is absent and the program has to go on without it.
  std::filesystem::copy_file(image, std::filesystem::path(folder) / "VorelEventWorkerPei.efi");
  setenv("VOREL_IMAGE_DIR", folder.c_str(), 1);
  const ProgramRun normal = RunProgram(VOREL_EMULATED_SIM, {"--quiet"});
  const ProgramRun fault = RunProgram(VOREL_EMULATED_SIM, {ShippedScenario("fault-unmapped-address.toml")});
  unsetenv("VOREL_IMAGE_DIR");
  std::filesystem::remove_all(folder);
  EXPECT_EQ(normal.exitStatus, 0) << normal.err;
  // Nine reports, because report 2 is made twice; eight records, because the unlisted value logs
  // nothing; two messages, the start-up's and the one for the cut payload.
  EXPECT_EQ(normal.out, "Summary: 9 reports made, 8 records logged, 2 messages, 0 assertions, no fault\n");
  const std::string note = "VorelEventWorkerPei.map is not there";
  ASSERT_NE(normal.err.find(note), std::string::npos) << normal.err;
  // The second search starts one character past the first match, so it finds only another copy of
  // the note.
  EXPECT_EQ(normal.err.find(note, normal.err.find(note) + 1), std::string::npos) << "said once";
  EXPECT_EQ(fault.exitStatus, 1) << fault.err;
  // Without the map a fault's place is the image's name with a hex number, and the text says "no
  // symbol" where a name would stand.
  EXPECT_NE(fault.out.find("  at            VorelEventWorkerPei.efi (0x"), std::string::npos) << fault.out;
  EXPECT_NE(fault.out.find(", no symbol)"), std::string::npos);
}

TEST(EmulatedTrace, ShowsTheSettingsWindowBesideThePorts) {
  const ProgramRun run = RunProgram(VOREL_EMULATED_SIM, {"--json", "--trace-io"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The low 12 bits are the offset within a 4 KiB page. Masking the address leaves the window's
  // base out of the test.
  constexpr std::uint32_t kPageOffsetMask = 0xFFF;
  bool printLevelRead = false;
  const Json document = Json::parse(run.out);
  for (const Json& access : document["io"]) {
    if (access["space"] == "window" && access["direction"] == "read" &&
        (access["address"].get<std::uint32_t>() & kPageOffsetMask) == 0x275) {
      EXPECT_EQ(access["width"], 1);
      EXPECT_EQ(access["value"], 2) << "the default print level selection";
      // Without this flag the test would pass when no access matched, since the checks above run
      // only for a match.
      printLevelRead = true;
    }
  }
  EXPECT_TRUE(printLevelRead) << "the print level byte 0x275 is read through the window";
}
#endif

// The list holds the programs this build has and may be empty; each one's name ends the names of
// its tests.
INSTANTIATE_TEST_SUITE_P(Programs, ToolProgramTest, ::testing::ValuesIn(AvailablePrograms()),
                         [](const auto& info) { return info.param.name; });
// The test framework reports a parameterized suite without instances as a failure. This line
// permits it, so a build with neither program still passes.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ToolProgramTest);

}  // namespace
}  // namespace vorel::sim::test
