// vorel-sim --coverage: the module's line coverage of a run of the real image,
// in lcov format, as genhtml reads it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "Tests/Tool/BackgroundProgram.h"
#include "Tests/Tool/ProgramRun.h"
#include "Tests/Tool/RepositorySource.h"

namespace vorel::sim::test {
namespace {

using Json = nlohmann::json;
constexpr const char* kRecordSource = "Universal/VorelEventWorker/Pei/VorelEventRecord.cpp";

// One source file's section of the tracefile. Both function maps are keyed by name, so a call
// count can be matched with the line where its function is declared.
struct FileCoverage {
  std::map<int, std::uint64_t> lines;              // line -> count
  std::map<std::string, int> functionLines;        // name -> line
  std::map<std::string, std::uint64_t> functions;  // name -> calls
  // The totals start at -1, which no container size can equal: a section without its LF or LH line
  // therefore fails the comparison instead of passing as zero.
  int found = -1;
  int hit = -1;
  int functionsFound = -1;
  int functionsHit = -1;
};

// The tracefile's records by source file; a malformed line fails the test.
std::map<std::string, FileCoverage> ReadTracefile(const std::filesystem::path& path, std::string& testName) {
  std::map<std::string, FileCoverage> files;
  std::ifstream file(path);
  // Null outside a section, so a DA or FN line before the first SF or after end_of_record falls
  // through to the failure at the end of the chain. The pointer stays valid while further files
  // are inserted, because std::map does not move its elements.
  FileCoverage* current = nullptr;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("TN:")) {
      testName = line.substr(3);
    } else if (line.starts_with("SF:")) {
      // A second section for the same file continues in the same entry, where a repeated line or
      // function replaces the earlier count and is not added to it.
      current = &files[line.substr(3)];
    } else if (current != nullptr && line.starts_with("DA:")) {
      const auto comma = line.find(',');
      // In "DA:12,3" the comma is at index 5, so the line is the two characters from index 3 (12)
      // and the count is what follows index 5 (3). Text that is no number makes std::stoi or
      // std::stoull throw, which also fails the test.
      current->lines[std::stoi(line.substr(3, comma - 3))] = std::stoull(line.substr(comma + 1));
    } else if (current != nullptr && line.starts_with("FN:")) {
      // Each prefix is matched with its colon, so "FN:" cannot take an FNDA, FNF or FNH line and
      // the order of these branches does not matter.
      const auto comma = line.find(',');
      current->functionLines[line.substr(comma + 1)] = std::stoi(line.substr(3, comma - 3));
    } else if (current != nullptr && line.starts_with("FNDA:")) {
      const auto comma = line.find(',');
      // The number comes first here too, but it is the calls and not the line: "FNDA:2,Name"
      // stores 2 under Name.
      current->functions[line.substr(comma + 1)] = std::stoull(line.substr(5, comma - 5));
    } else if (current != nullptr && line.starts_with("FNF:")) {
      current->functionsFound = std::stoi(line.substr(4));
    } else if (current != nullptr && line.starts_with("FNH:")) {
      current->functionsHit = std::stoi(line.substr(4));
    } else if (current != nullptr && line.starts_with("LF:")) {
      current->found = std::stoi(line.substr(3));
    } else if (current != nullptr && line.starts_with("LH:")) {
      current->hit = std::stoi(line.substr(3));
    } else if (line == "end_of_record") {
      current = nullptr;
    } else {
      ADD_FAILURE() << "unexpected tracefile line: " << line;
    }
  }
  return files;
}

TEST(CoverageTest, TheDefaultBootsLinesAreCountedPerRunAndGenhtmlRendersThem) {
#ifndef VOREL_EMULATED_SIM
  GTEST_SKIP() << "this build has no emulated vorel-sim";
#else
  // The process id keeps test processes that run at the same time from writing to one file.
  const std::filesystem::path tracefile =
      std::filesystem::temp_directory_path() / ("vorel-coverage-" + std::to_string(getpid()) + ".info");
  const ProgramRun covered = RunProgram(VOREL_EMULATED_SIM, {"--json", "--coverage", tracefile.string()});
  // The same run without coverage is the reference, both for the output being unchanged and,
  // further down, for the number of records the counts must equal.
  const ProgramRun plain = RunProgram(VOREL_EMULATED_SIM, {"--json"});
  ASSERT_EQ(covered.exitStatus, 0) << covered.err;
  EXPECT_EQ(covered.out, plain.out) << "counting blocks changes nothing of the run";

  std::string testName;
  const auto files = ReadTracefile(tracefile, testName);
  EXPECT_EQ(testName, "default_boot");
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(VOREL_SOURCE_ROOT) / name)) << "repository-relative";
    int hit = 0;
    for (const auto& [line, count] : file.lines) {
      // The summaries are recomputed from the single lines: counts of 3, 0 and 1 must give LF 3
      // and LH 2.
      hit += count > 0 ? 1 : 0;
    }
    EXPECT_EQ(file.found, static_cast<int>(file.lines.size()));
    EXPECT_EQ(file.hit, hit);
    // A file without FNDA lines may have no function totals at all, and they would then still be
    // -1.
    if (!file.functions.empty()) {
      int called = 0;
      for (const auto& [function, calls] : file.functions) {
        EXPECT_TRUE(file.functionLines.contains(function)) << function;
        called += calls > 0 ? 1 : 0;
      }
      EXPECT_EQ(file.functionsFound, static_cast<int>(file.functions.size()));
      EXPECT_EQ(file.functionsHit, called);
    }
  }

  // Each record of the run is one record cleared and handed off; the refusal
  // of a missing payload never runs here.
  std::uint64_t records = 0;
  const Json document = Json::parse(plain.out);
  for (const Json& report : document["reports"]) {
    records += report["records"].size();
  }
  // With no records the count comparisons below could hold at zero and prove nothing.
  ASSERT_GT(records, 0u);
  ASSERT_TRUE(files.contains(kRecordSource));
  const FileCoverage& record = files.at(kRecordSource);
  // The lines are looked up by their text, so an edit that moves them in the module does not break
  // the test.
  const int clearing = LineOf(kRecordSource, "ZeroMem (&Record, sizeof (Record));");
  const int handOff = LineOf(kRecordSource, "EventLog->Log (EVENT_LOG_RECORD_KIND_EVENT");
  const int refusal = LineOf(kRecordSource, "\"VorelStatusCodeWorkerConsumer: Data size = 0 \\n\"");
  EXPECT_EQ(record.lines.at(clearing), records);
  EXPECT_EQ(record.lines.at(handOff), records);
  // at() throws for a line the tracefile does not list, so this asks for more than a missing
  // entry: the line must be known as code and counted zero times.
  EXPECT_EQ(record.lines.at(refusal), 0u);

  // The entry runs once, at the line of its head.
  const std::string entrySource = "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.cpp";
  ASSERT_TRUE(files.contains(entrySource));
  const FileCoverage& entry = files.at(entrySource);
  ASSERT_TRUE(entry.functions.contains("PeimEntryPoint"));
  EXPECT_EQ(entry.functions.at("PeimEntryPoint"), 1u);
  const int head = LineOf(entrySource, "EFI_STATUS EFIAPI PeimEntryPoint (");
  EXPECT_GE(entry.functionLines.at("PeimEntryPoint"), head);
  EXPECT_LE(entry.functionLines.at("PeimEntryPoint"), head + 2);

  // The rendering is checked only where genhtml is found; the checks above count either way.
  const auto genhtml = FindProgram("genhtml");
  if (genhtml) {
    const std::filesystem::path report = tracefile.string() + ".html";
    // After the script, sh takes the arguments as $0, $1, $2 and $3: the repository root, genhtml,
    // the report folder and the tracefile. Passed this way and quoted, paths with spaces stay
    // whole. The cd is needed because the tracefile names its sources relative to the root, and
    // exec makes the exit status genhtml's own.
    const ProgramRun rendered = RunBounded(
        "/bin/sh", {"-c", "cd \"$0\" && exec \"$1\" -q -o \"$2\" \"$3\"", VOREL_SOURCE_ROOT, *genhtml,
                    report.string(), tracefile.string()},
        std::chrono::seconds(120));
    EXPECT_EQ(rendered.exitStatus, 0) << rendered.err;
    EXPECT_TRUE(std::filesystem::exists(report / "index.html"));
    std::filesystem::remove_all(report);
  }
  std::filesystem::remove(tracefile);
#endif
}

TEST(CoverageTest, TheNativeRunnerRefusesTheEmulatorsOptions) {
  if (!std::filesystem::exists(VOREL_NATIVE_SIM)) {
    GTEST_SKIP() << VOREL_NATIVE_SIM << " is not built";
  }
  // Each row is a command line and a fragment of the message it must cause; the fragment is
  // searched for anywhere in standard error.
  const struct {
    std::vector<std::string> arguments;
    const char* words;
  } refusals[] = {
      {{"--coverage", "/dev/null"}, "need the real image in the emulator: use vorel-sim"},
      {{"--gdb", "0"}, "need the real image in the emulator: use vorel-sim"},
      {{"--profile"}, "only the emulated run (vorel-sim) does"},
      {{"--image-from", "ffs"}, "--image-from does not apply"},
  };
  for (const auto& refusal : refusals) {
    const ProgramRun run = RunProgram(VOREL_NATIVE_SIM, refusal.arguments);
    EXPECT_EQ(run.exitStatus, 2) << refusal.arguments[0] << ": a command-line error, not the images'";
    EXPECT_NE(run.err.find(refusal.words), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

// A coverage file that cannot be written is the command line's fault (2), found
// before anything runs; 3 is for images alone. A file already there keeps its
// bytes when the run does not get to write it.
TEST(CoverageTest, AnUnwritableCoverageFileIsACommandLineError) {
#ifndef VOREL_EMULATED_SIM
  GTEST_SKIP() << "this build has no emulated vorel-sim";
#else
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vorel-coverage-refusal";
  std::filesystem::create_directories(folder);
  // One target lies in a folder that is never created, the other is itself a folder. Neither can
  // be opened for writing even by root, whom permission bits would not stop.
  for (const std::filesystem::path& target : {folder / "missing" / "c.info", folder}) {
    const ProgramRun run = RunProgram(VOREL_EMULATED_SIM, {"--coverage", target.string()});
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_NE(run.err.find("vorel-sim: --coverage: "), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "nothing was run";
  }
  const std::filesystem::path kept = folder / "kept.info";
  std::ofstream(kept) << "earlier\n";
  // The variable is set in the test's own process for the program to inherit and names a folder
  // that does not exist. It is unset right after the run so that later tests do not see it.
  setenv("VOREL_IMAGE_DIR", (folder / "no-images").c_str(), 1);
  const ProgramRun withoutImages = RunProgram(VOREL_EMULATED_SIM, {"--coverage", kept.string()});
  unsetenv("VOREL_IMAGE_DIR");
  // Status 3 and not 2 shows that the coverage path was accepted and the run stopped at the
  // images.
  EXPECT_EQ(withoutImages.exitStatus, 3) << withoutImages.err;
  std::ifstream earlier(kept);
  std::string line;
  std::getline(earlier, line);
  // Had the check of the path truncated the file, this line would be gone.
  EXPECT_EQ(line, "earlier");
  std::filesystem::remove_all(folder);
#endif
}

}  // namespace
}  // namespace vorel::sim::test
