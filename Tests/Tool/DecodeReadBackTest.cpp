// `vorel-sim decode` reads back what the tool writes: every shipped scenario is
// run, and its text (full and records-only), its JSON document, and its records
// as plain hex (one per line and concatenated) are decoded back to exactly the
// records the run logged, each named by its own place in the output.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "Tests/Tool/ProgramRun.h"

namespace vorel::sim::test {
namespace {

using Json = nlohmann::json;

struct ReadBackCase {
  ToolProgram program;
  std::string scenario;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadBackCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const ReadBackCase& readBack, std::ostream* out) {
  *out << readBack.program.name << " " << readBack.scenario;
}

std::vector<ReadBackCase> Cases() {
  std::vector<ReadBackCase> cases;
  // A directory is listed in no particular order; the set sorts the names, so the cases keep their
  // order from run to run.
  std::set<std::string> scenarios;
  for (const auto& entry : std::filesystem::directory_iterator(VOREL_SCENARIO_DIR)) {
    if (entry.path().extension() == ".toml") {
      scenarios.insert(entry.path().filename().string());
    }
  }
  // Every program is paired with every scenario: two programs and five scenarios make ten cases.
  // Without a program the list is empty.
  for (const ToolProgram& program : AvailablePrograms()) {
    for (const std::string& scenario : scenarios) {
      cases.push_back({program, scenario});
    }
  }
  return cases;
}

class DecodeReadBackTest : public ::testing::TestWithParam<ReadBackCase> {
 protected:
  // Standard input is /dev/null unless a file is given, so a run that reads it meets its end at
  // once and does not wait on a terminal.
  ProgramRun RunTool(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") const {
    return RunProgram(GetParam().program.path, arguments, input);
  }

  // The records `output` decodes to, as (source, bytes), with decode's --json.
  std::vector<std::pair<std::string, std::string>> DecodedFrom(const std::string& name, const std::string& output,
                                                               const std::vector<std::string>& options = {}) const {
    // `name` serves both as the name of the file holding `output`, which becomes decode's standard
    // input, and as the label in a failure message.
    std::vector<std::string> arguments{"decode", "--json"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProgramRun decoded = RunTool(arguments, WriteTemporaryScenario(name, output));
    // ASSERT_EQ cannot be used in a function that returns a value. A failed decode is reported
    // here, its output is not parsed, and the empty result then fails the caller's comparison if
    // records were logged.
    EXPECT_EQ(decoded.exitStatus, 0) << name << ": " << decoded.err;
    std::vector<std::pair<std::string, std::string>> records;
    if (decoded.exitStatus == 0) {
      for (const Json& record : Json::parse(decoded.out)["records"]) {
        records.emplace_back(record["source"], record["bytes"]);
      }
    }
    return records;
  }
};

// Source names differ from form to form, so only the bytes are compared. Comparing whole vectors
// also checks the number and order of the records.
std::vector<std::string> BytesOf(const std::vector<std::pair<std::string, std::string>>& records) {
  std::vector<std::string> bytes;
  for (const auto& record : records) {
    bytes.push_back(record.second);
  }
  return bytes;
}

void ExpectDistinctSources(const std::vector<std::pair<std::string, std::string>>& records, const std::string& form) {
  std::set<std::string> sources;
  for (const auto& record : records) {
    // insert() returns false in `second` when the name is already in the set.
    EXPECT_TRUE(sources.insert(record.first).second) << form << ": two records named " << record.first;
  }
}

TEST_P(DecodeReadBackTest, EveryFormTheToolWritesDecodesToTheRunsRecords) {
  const std::string scenario = ShippedScenario(GetParam().scenario);
  const ProgramRun json = RunTool({scenario, "--json"});
  // Statuses 0 and 1 both go on to be parsed and compared; a higher one ends the test before
  // Json::parse could throw.
  ASSERT_LE(json.exitStatus, 1) << json.err;
  // The records of all reports in one flat list, in document order: reports with two and one
  // records give three entries. Every form below is held against it.
  std::vector<std::string> logged;
  for (const Json& report : Json::parse(json.out)["reports"]) {
    for (const Json& record : report["records"]) {
      logged.push_back(record["bytes"]);
    }
  }

  const auto fromJson = DecodedFrom("run.json", json.out);
  EXPECT_EQ(BytesOf(fromJson), logged) << "the JSON document";
  ExpectDistinctSources(fromJson, "JSON");
  // front() on an empty vector is undefined, and a scenario may log nothing.
  if (!fromJson.empty()) {
    EXPECT_EQ(fromJson.front().first.rfind("standard input:/reports/", 0), 0u) << fromJson.front().first;
  }

  const ProgramRun text = RunTool({scenario});
  ASSERT_EQ(text.exitStatus, json.exitStatus) << text.err;
  const auto fromText = DecodedFrom("run.txt", text.out);
  EXPECT_EQ(BytesOf(fromText), logged) << "the text";
  ExpectDistinctSources(fromText, "text");

  const ProgramRun recordsOnly = RunTool({scenario, "--records-only"});
  if (!logged.empty()) {
    EXPECT_EQ(BytesOf(DecodedFrom("records.txt", recordsOnly.out)), logged) << "the records alone";
  }

  if (!logged.empty()) {
    std::string lines;
    std::string log;
    for (const std::string& record : logged) {
      // Records AABB and CC become "AABB\nCC\n" in `lines` and "AABBCC" in `log`, where nothing
      // marks the boundary and decode must find it from the records themselves.
      lines += record + "\n";
      log += record;
    }
    const auto fromLines = DecodedFrom("lines.txt", lines);
    EXPECT_EQ(BytesOf(fromLines), logged) << "plain hex, one record per line";
    ExpectDistinctSources(fromLines, "lines");
    EXPECT_EQ(BytesOf(DecodedFrom("log.txt", log, {"--concatenated"})), logged) << "one concatenated log";
    // decode's own output reads back too.
    const ProgramRun decodedText = RunTool({"decode"}, WriteTemporaryScenario("lines-again.txt", lines));
    // Two decodes in a row: the hex lines become decode's text, and that text must give the same
    // bytes again.
    EXPECT_EQ(BytesOf(DecodedFrom("decoded.txt", decodedText.out)), logged) << "decode's text";
  }
}

// GoogleTest accepts only letters, digits and underscores in these names, so a program "sim" with
// "late-boot.toml" becomes sim_late_boot. Names must also be unique: two scenarios that differ
// only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(ShippedScenarios, DecodeReadBackTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
  std::string name = info.param.program.name + "_" + std::filesystem::path(info.param.scenario).stem().string();
  for (char& c : name) {
    // The cast matters because std::isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
});
// When no program is available there are no cases, and GoogleTest would otherwise report the suite
// without instances as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DecodeReadBackTest);

}  // namespace
}  // namespace vorel::sim::test
