// The command line as a user meets it: every error prefixed with the program's
// name, repeated flags refused, '-' for standard input, --version and --help,
// the summary views, and `decode` on dumps good and bad.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tests/Tool/ProgramRun.h"

namespace vorel::sim::test {
namespace {

using Json = nlohmann::json;

// A command line the program must refuse, and words its message must hold.
struct Refusal {
  const char* name;
  std::vector<std::string> arguments;
  const char* words;
};

class CommandLineTest : public ::testing::TestWithParam<ToolProgram> {
 protected:
  // `input` is the path of a file that becomes standard input, not the text itself. /dev/null
  // gives a program that reads it an end of input at once instead of a wait.
  ProgramRun Run(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") const {
    return RunProgram(GetParam().path, arguments, input);
  }
  // The ": " belongs to the prefix; VersionNamesWhatRuns cuts those two characters off to get the
  // bare name.
  std::string Prefix() const { return GetParam().name == "native" ? "vorel-sim-native: " : "vorel-sim: "; }

  // Each refusal exits 2 with one prefixed message holding its words, and prints nothing.
  template <std::size_t Count>
  void ExpectRefused(const Refusal (&cases)[Count]) const {
    for (const Refusal& refusal : cases) {
      SCOPED_TRACE(refusal.name);
      const ProgramRun run = Run(refusal.arguments);
      EXPECT_EQ(run.exitStatus, 2) << run.err;
      // rfind from position 0 can match at the start alone, so this asks whether the message
      // begins with the prefix. The tests below use the same form.
      EXPECT_EQ(run.err.rfind(Prefix(), 0), 0u) << run.err;
      EXPECT_NE(run.err.find(refusal.words), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
};

// The default boot's typical record, then the next two the log received, as
// one concatenated log: 40 + 34 + 48 bytes.
constexpr const char* kFirstRecord =
    "bf012600b1001080010f0800010014180"
    "30e091a1418030e091a01000000010203"
    "0405060708090a";
// Length 0x20 is 32, and the two tag bytes it does not count make 34. The six bytes of the first
// time are zero, which is where the century 0 checked in DecodeOneRecordPerArgumentLineOrLength
// comes from.
constexpr const char* kSecondRecord =
    "bf012000b1001080010f0800010000000000000014180"
    "30e091a0100000011121314";
// Length 0x2E is 46, so 48 bytes with the tag; the payload, from byte 30 on, is a text and its
// closing zero.
constexpr const char* kThirdRecord =
    "bf012e00c1001080010f0a000100141803"
    "0e091a1418030e091a01000000435055302074686572"
    "6d616c207472697000";

// The arguments around each fault are good ones, such as a shipped scenario or a whole record, so
// that the refusal comes from the fault under test.
TEST_P(CommandLineTest, EveryRefusalIsPrefixedAndExitsTwo) {
  const std::string scenario = ShippedScenario("default-boot.toml");
  const Refusal cases[] = {
      {"UnknownOption", {"--frobnicate"}, "frobnicate"},
      {"JsonTwice", {"--json", "--json"}, "--json"},
      {"TraceTwice", {"--trace-io", "--trace-io"}, "--trace-io"},
      {"JsonAndQuiet", {"--json", "--quiet"}, "excludes"},
      {"RecordsOnlyAndQuiet", {"--records-only", "--quiet"}, "excludes"},
      {"TwoScenarios", {scenario, scenario}, "not expected"},
      {"DecodeJsonTwice", {"decode", "--json", "--json", kFirstRecord}, "--json"},
      {"RunOptionBeforeDecode", {"--json", "decode", kFirstRecord}, "a run's options do not go with"},
  };
  ExpectRefused(cases);
}

TEST_P(CommandLineTest, HelpListsExitStatusesAndEnvironment) {
  const ProgramRun run = Run({"--help"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  for (const char* words : {"Exit status:", "  1  a fault stopped the run", "  3  the runner could not run",
                            "NO_COLOR", "--records-only", "--quiet", "decode"}) {
    EXPECT_NE(run.out.find(words), std::string::npos) << words << "\n" << run.out;
  }
  if (GetParam().name == "emulated") {
    EXPECT_NE(run.out.find("VOREL_IMAGE_DIR"), std::string::npos) << run.out;
  }
}

TEST_P(CommandLineTest, VersionNamesWhatRuns) {
  const ProgramRun run = Run({"--version"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The space put back after the bare name keeps "vorel-sim " from matching "vorel-sim-native".
  EXPECT_EQ(run.out.rfind(Prefix().substr(0, Prefix().size() - 2) + " ", 0), 0u) << run.out;
  if (GetParam().name == "emulated") {
    // The module image's SHA-256: 64 hex digits after its path.
    const std::size_t hash = run.out.find("VorelEventWorkerPei.efi  sha256 ");
    ASSERT_NE(hash, std::string::npos) << run.out;
    // 32 is the length of the text searched for above, so the digits start right after it; the two
    // have to change together.
    const std::string digits = run.out.substr(hash + 32, 64);
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << digits;
  }
}

TEST_P(CommandLineTest, DashReadsTheScenarioFromStandardInput) {
  const std::string scenario = ShippedScenario("default-boot.toml");
  const ProgramRun fromFile = Run({scenario, "--json"});
  // Run's second argument is the same scenario file, so both runs read the same text.
  const ProgramRun fromInput = Run({"-", "--json"}, scenario);
  ASSERT_EQ(fromInput.exitStatus, 0) << fromInput.err;
  Json fileDocument = Json::parse(fromFile.out);
  Json inputDocument = Json::parse(fromInput.out);
  EXPECT_EQ(inputDocument["scenario"], "standard input");
  // The scenario's name is the one field allowed to differ, a file against "standard input"; with
  // it removed the two documents must be equal.
  fileDocument.erase("scenario");
  inputDocument.erase("scenario");
  EXPECT_EQ(fileDocument, inputDocument);

  const ProgramRun broken = Run({"-"}, WriteTemporaryScenario("broken-input.toml", "[cmos]\nassert_action = 300\n"));
  EXPECT_EQ(broken.exitStatus, 2);
  EXPECT_EQ(broken.err.rfind(Prefix() + "standard input:2:17: key 'cmos.assert_action'", 0), 0u) << broken.err;
}

TEST_P(CommandLineTest, QuietAndRecordsOnly) {
  const ProgramRun quiet = Run({"--quiet"});
  ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
  // Compared whole, so --quiet may print nothing but this line. The nine reports include report 8,
  // which logged nothing and which --records-only leaves out below.
  EXPECT_EQ(quiet.out, "Summary: 9 reports made, 8 records logged, 2 messages, 0 assertions, no fault\n");

  const ProgramRun records = Run({"--records-only"});
  ASSERT_EQ(records.exitStatus, 0) << records.err;
  EXPECT_EQ(records.out.rfind("Report 1: value 0x801000B1", 0), 0u) << records.out;
  EXPECT_EQ(records.out.find("message ("), std::string::npos) << "records alone";
  EXPECT_EQ(records.out.find("Start-up"), std::string::npos);
  EXPECT_EQ(records.out.find("Report 8:"), std::string::npos) << "a report that logged nothing is left out";
  EXPECT_NE(records.out.find("  record 1: Log(kind 1, 258 bytes)\n"), std::string::npos);

  // A fault is still printed under --records-only and still gives exit status 1; with no record
  // before it, it opens the output.
  const ProgramRun fault = Run({ShippedScenario("fault-dead-loop.toml"), "--records-only"});
  EXPECT_EQ(fault.exitStatus, 1);
  EXPECT_EQ(fault.out.rfind("FAULT: dead-loop", 0), 0u) << "no record before the fault: " << fault.out;
}

TEST_P(CommandLineTest, NoColourWithoutATerminal) {
  const ProgramRun run = Run({});
  // 0x1B is the escape character that starts a terminal's colour sequences.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "standard output is a file here";
}

// A missing worker is not a fault: the run ends with status 0, and the report says that nothing
// was called.
TEST_P(CommandLineTest, ReportWithoutWorkerSaysItWasNotCalled) {
  const ProgramRun run = Run({ShippedScenario("firmware-without-handler.toml")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("  result        no worker registered: not called\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  records       none logged\n"), std::string::npos);
}

// Input is split into records in three ways: one per argument, one per line, or by each record's
// own Length. The last two are run on the same three records and must agree.
TEST_P(CommandLineTest, DecodeOneRecordPerArgumentLineOrLength) {
  const ProgramRun argument = Run({"decode", kFirstRecord});
  ASSERT_EQ(argument.exitStatus, 0) << argument.err;
  // The place reads argument, line and column, each counted from 1. Length 38 is 28 header bytes
  // and 10 of payload without the two-byte tag, hence 40 bytes.
  EXPECT_NE(argument.out.find("  record 1: 40 bytes at offset 0x0 (argument 1:1:1)\n"
                              "    tag         0x01BF\n"
                              "    length      38 (header and 10 payload bytes)\n"
                              "    value       0x801000B1\n"),
            std::string::npos)
      << argument.out;
  EXPECT_NE(argument.out.find("\n1 record decoded\n"), std::string::npos);

  // The two leading spaces put the second record at column 3. Its offset is 0x0 again because each
  // argument is counted from its own start.
  const ProgramRun twoArguments = Run({"decode", kFirstRecord, std::string("  ") + kSecondRecord});
  ASSERT_EQ(twoArguments.exitStatus, 0) << twoArguments.err;
  EXPECT_NE(twoArguments.out.find("  record 2: 34 bytes at offset 0x0 (argument 2:1:3)\n"), std::string::npos)
      << "each record names its own argument and column: " << twoArguments.out;

  const std::string lines = WriteTemporaryScenario(
      "records.txt", std::string("# three records\n") + kFirstRecord + "\n\n" + kSecondRecord + "\n" + kThirdRecord + "\n");
  // The line break falls after the second record, and splitting by Length has to pass over it.
  // This file goes in through standard input, the other through --file.
  const std::string log =
      WriteTemporaryScenario("log.txt", std::string(kFirstRecord) + kSecondRecord + "\n" + kThirdRecord);
  const ProgramRun byLine = Run({"decode", "--file", lines, "--json"});
  const ProgramRun byLength = Run({"decode", "--concatenated", "--json"}, log);
  ASSERT_EQ(byLine.exitStatus, 0) << byLine.err;
  ASSERT_EQ(byLength.exitStatus, 0) << byLength.err;
  const Json lineRecords = Json::parse(byLine.out)["records"];
  const Json lengthRecords = Json::parse(byLength.out)["records"];
  ASSERT_EQ(lineRecords.size(), 3u);
  ASSERT_EQ(lengthRecords.size(), 3u);
  // Bytes and decoded fields must be the same; line and offset depend on how the input is laid out
  // and are checked separately below.
  for (std::size_t index = 0; index < 3; index++) {
    EXPECT_EQ(lineRecords[index]["bytes"], lengthRecords[index]["bytes"]) << index;
    EXPECT_EQ(lineRecords[index]["decoded"], lengthRecords[index]["decoded"]) << index;
  }
  // Offsets count bytes of the records, not digits or line breaks: the first is 40 bytes long, and
  // 40 + 34 = 74.
  EXPECT_EQ(lengthRecords[1]["offset"], 40);
  EXPECT_EQ(lengthRecords[2]["offset"], 74);
  EXPECT_EQ(lengthRecords[2]["line"], 2);
  EXPECT_EQ(lineRecords[2]["decoded"]["payload"]["text"], "CPU0 thermal trip");
  EXPECT_EQ(lineRecords[1]["decoded"]["header"]["first_time"]["century"], 0) << "the second occurrence";
}

TEST_P(CommandLineTest, DecodeRefusesBadDumpsNamingRecordAndOffset) {
  const std::string first = kFirstRecord;
  const std::string second = kSecondRecord;
  std::string wrongMarker = second;
  // Digits 16 and 17 are the ninth byte, the 0x01 that the expected message calls the marker.
  wrongMarker.replace(16, 2, "00");
  // The first record is 80 digits, so what follows it starts at column 81 and, in a concatenated
  // log, at offset 0x28 (40). Cut to 70 digits it has 35 of the 40 bytes its Length needs; 20
  // digits are 10 bytes, less than the 30 of a tag and header. In DumpRowOutOfPlace the first row
  // holds two bytes, so 0x0002 must come next. A fault in a JSON record is placed by a path
  // counted from 0, such as /reports/1/records/0, while a syntax error has a line and column.
  const Refusal cases[] = {
      {"OddDigits", {"decode", first + "0"}, "argument 1:1:81: 81 hex digits, an odd number"},
      {"NotHex", {"decode", "bf01zz"}, "argument 1:1:5: 'z' is not a hex digit"},
      {"LengthBeyondTheBytes", {"decode", first.substr(0, 70)}, "argument 1:1:1: record 1 (offset 0x0): its Length 38 needs 40 bytes"},
      {"BytesPastTheLength", {"decode", first + "00"}, "1 byte after the end its Length gives"},
      {"WrongMarker", {"decode", "--concatenated", first + wrongMarker}, "argument 1:1:81: record 2 (offset 0x28): marker 0x00"},
      {"CutLog", {"decode", "--concatenated", first + second.substr(0, 20)},
       "record 2 (offset 0x28): 10 bytes, shorter than a tag and header"},
      {"HeaderCutShort", {"decode", first.substr(0, 20)}, "10 bytes, shorter than a tag and header"},
      {"NothingThere", {"decode", "--file", "/dev/null"}, "no record in the input"},
      {"MissingFile", {"decode", "--file", "/nonexistent/dump.txt"}, "/nonexistent/dump.txt: cannot be read"},
      {"ArgumentsAndFile", {"decode", "--file", "/dev/null", first}, "not both"},
      {"LineBreakInPlainHex", {"decode", first + "\n" + second}, "argument 1:1:81: a line break"},
      {"DumpRowOutOfPlace", {"decode", "  0000  bf 01\n  0020  00 00"},
       "argument 1:2:9: a row at offset 0x0020 where 0x0002 comes next"},
      {"DumpRowWithoutItsStart", {"decode", "0000  bf 01\nx\n0010  00"},
       "argument 1:3:7: a row at offset 0x0010 where a record starts with 0000"},
      {"DumpRecordCutShort", {"decode", "0000  bf 01 26 00"}, "argument 1:1:7: record 1 (offset 0x0): 4 bytes"},
      {"JsonSyntax", {"decode", "{\"records\": ["}, "argument 1:1:14: not valid JSON"},
      {"JsonNumberBeyondADouble", {"decode", "{\"records\": 1e999}"}, "argument 1: not valid JSON: "},
      {"JsonWithoutRecords", {"decode", "{\"runner\": \"emulated\"}"}, "argument 1:1:1: a JSON document without records"},
      {"JsonBytesNotHex", {"decode", "{\"records\": [{\"bytes\": \"bf0z\"}]}"},
       "argument 1:/records/0/bytes: \"bytes\" is not a string of hex digit pairs (at its character 4)"},
      {"JsonRecordCut", {"decode", "{\"reports\": [{\"records\": []}, {\"records\": [{\"bytes\": \"" + first.substr(0, 70) + "\"}]}]}"},
       "argument 1:/reports/1/records/0: record 1 (offset 0x0): its Length 38 needs 40 bytes"},
  };
  ExpectRefused(cases);
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLineTest, ::testing::ValuesIn(AvailablePrograms()),
                         [](const auto& info) { return info.param.name; });
// GoogleTest reports a parameterized suite without any tests as a failure; this allows
// AvailablePrograms to give an empty list.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CommandLineTest);

}  // namespace
}  // namespace vorel::sim::test
