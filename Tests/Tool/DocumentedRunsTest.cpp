// The runs the pages show, made again: docs/debugging.md's debugging session (the
// commands typed into gdb, the output expected line for line), the symbol
// commands the stub prints, its profile lines and its lcov summary; and the
// exact counts of Benchmarks/README.md (files, sections, stages), which
// vorel-benchmark --counts prints. Addresses, line numbers and figures in those
// blocks are the ones the tools print today; a failure prints the run's own
// text, ready to take into the page. Two things are not compared in the
// debugging session: blank lines, which gdb prints differently in batch mode,
// and the hash in the names of anonymous-namespace functions, which the
// compiler takes from the checkout's full path.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Tool/BackgroundProgram.h"
#include "Tests/Tool/EmulatedSimTest.h"
#include "Tests/Tool/ProgramRun.h"

namespace vorel::sim::test {
namespace {

using std::chrono::seconds;

constexpr seconds kStartLimit{30};
constexpr seconds kSessionLimit{120};
constexpr const char* kListening = "vorel-sim: gdb: waiting for a debugger on ";
constexpr const char* kPrompt = "(gdb) ";
constexpr const char* kFence = "```";
#ifdef VOREL_BENCHMARK
constexpr const char* kBenchmark = VOREL_BENCHMARK;
#else
constexpr const char* kBenchmark = "";  // not run: the fixture skips a build without the emulated tool
#endif

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// A session's lines as compared: no blank lines, no checkout-dependent hash.
std::string Comparable(const std::vector<std::string>& lines) {
  static const std::regex kAnonymousNamespaceHash("\\?A0x[0-9A-F]+@@");
  std::string text;
  for (const std::string& line : lines) {
    if (!line.empty()) {
      text += std::regex_replace(line, kAnonymousNamespaceHash, "?A0x(hash)@@") + "\n";
    }
  }
  return text;
}

// The lines of the fenced block of `page` (from the repository root) whose
// first line starts with `head`.
std::vector<std::string> BlockOfPage(const std::string& page, const std::string& head) {
  std::ifstream file(std::filesystem::path(VOREL_SOURCE_ROOT) / page);
  std::stringstream text;
  text << file.rdbuf();
  const std::vector<std::string> lines = Lines(text.str());
  for (std::size_t at = 0; at + 1 < lines.size(); at++) {
    if (!StartsWith(lines[at], kFence) || !StartsWith(lines[at + 1], head)) {
      continue;
    }
    std::vector<std::string> block;
    for (std::size_t line = at + 1; line < lines.size() && !StartsWith(lines[line], kFence); line++) {
      block.push_back(lines[line]);
    }
    return block;
  }
  ADD_FAILURE() << page << " has no block starting with " << head;
  return {};
}

std::vector<std::string> BlockOfDebuggingPage(const std::string& head) { return BlockOfPage("docs/debugging.md", head); }

// The benchmark's counts with `arguments` are the block of its page that starts
// with `head`, line for line.
void ExpectBenchmarkCountsAsShown(const std::string& head, const std::vector<std::string>& arguments) {
  const std::vector<std::string> shown = BlockOfPage("Benchmarks/README.md", head);
  ASSERT_FALSE(shown.empty());
  const ProgramRun run = RunProgram(kBenchmark, arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out), shown) << "the page's counts are not the run's; it printed:\n" << run.out;
}

// Whether `part` stands in `whole` as consecutive lines.
bool HoldsInARow(const std::vector<std::string>& whole, const std::vector<std::string>& part) {
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

using DocumentedRunsTest = EmulatedSimTest;

TEST_F(DocumentedRunsTest, TheDebuggingSessionIsTheOneGdbPrints) {
  const std::optional<std::string> gdb = Needed("gdb");
  if (!gdb) {
    return;
  }
  const std::vector<std::string> session = BlockOfDebuggingPage("$ gdb -q -ex 'target remote 127.0.0.1:1234'");
  ASSERT_GT(session.size(), 1u);

  BackgroundProgram served(sim_, {"--gdb", "0"});
  const std::optional<std::string> address = served.WaitForError(kListening, kStartLimit);
  ASSERT_TRUE(address) << "vorel-sim did not start listening";
  // From the repository root, as the page says; the session's own commands after the connection.
  std::vector<std::string> arguments{"-q", "-batch", "-nx", "-cd", VOREL_SOURCE_ROOT, "-ex", "target remote " + *address};
  std::vector<std::string> printed;
  for (std::size_t line = 1; line < session.size(); line++) {
    if (StartsWith(session[line], kPrompt)) {
      arguments.insert(arguments.end(), {"-ex", session[line].substr(std::string(kPrompt).size())});
    } else {
      printed.push_back(session[line]);
    }
  }
  const ProgramRun debugger = RunBounded(*gdb, arguments, kSessionLimit);
  const ProgramRun run = served.Wait(kSessionLimit);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Comparable(printed), Comparable(Lines(debugger.out)))
      << "gdb printed (the page's lines between its commands):\n" << debugger.out << debugger.err;
}

TEST_F(DocumentedRunsTest, TheSymbolCommandsAreTheOnesTheStubPrints) {
  const std::optional<std::string> gdb = Needed("gdb");
  if (!gdb) {
    return;
  }
  const std::string command = "add-symbol-file ";
  const std::vector<std::string> shown = BlockOfDebuggingPage(command);
  ASSERT_FALSE(shown.empty());

  BackgroundProgram served(sim_, {"--gdb", "0"});
  const std::optional<std::string> address = served.WaitForError(kListening, kStartLimit);
  ASSERT_TRUE(address) << "vorel-sim did not start listening";
  const ProgramRun debugger =
      RunBounded(*gdb, {"-q", "-batch", "-nx", "-ex", "target remote " + *address, "-ex", "monitor symbols"}, kSessionLimit);
  served.Wait(kSessionLimit);
  // gdb shows a monitor command's answer on standard error. The stub names the
  // images by their full paths; the page, from the repository root.
  const std::vector<std::string> printed = Lines(debugger.err);
  for (const std::string& line : shown) {
    ASSERT_TRUE(StartsWith(line, command)) << line;
    const std::string tail = "/" + line.substr(command.size());
    EXPECT_TRUE(std::any_of(printed.begin(), printed.end(),
                            [&](const std::string& each) {
                              return StartsWith(each, command) && each.size() > tail.size() &&
                                     each.compare(each.size() - tail.size(), tail.size(), tail) == 0;
                            }))
        << line << " is not among the stub's commands:\n" << debugger.err;
  }
}

TEST_F(DocumentedRunsTest, TheProfileLinesAreTheOnesARunPrints) {
  const std::vector<std::string> shown = BlockOfDebuggingPage("start-up: ");
  ASSERT_FALSE(shown.empty());
  const ProgramRun run = RunProgram(sim_, {"--profile"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(HoldsInARow(Lines(run.out), shown)) << "the page's lines are not the run's; it printed:\n" << run.out;
}

TEST_F(DocumentedRunsTest, TheCoverageSummaryIsTheOneLcovPrints) {
  const std::optional<std::string> lcov = Needed("lcov");
  if (!lcov) {
    return;
  }
  const std::vector<std::string> console = BlockOfDebuggingPage("$ build/host/Tools/vorel-sim --coverage default.info");
  std::vector<std::string> summary;
  std::copy_if(console.begin(), console.end(), std::back_inserter(summary),
               [](const std::string& line) { return StartsWith(line, "  "); });
  ASSERT_FALSE(summary.empty());

  const std::filesystem::path tracefile =
      std::filesystem::temp_directory_path() / ("vorel-documented-" + std::to_string(getpid()) + ".info");
  const ProgramRun covered = RunProgram(sim_, {"--coverage", tracefile.string()});
  ASSERT_EQ(covered.exitStatus, 0) << covered.err;
  const ProgramRun summed = RunBounded(*lcov, {"--summary", tracefile.string()}, kSessionLimit);
  std::filesystem::remove(tracefile);
  ASSERT_EQ(summed.exitStatus, 0) << summed.err;
  // lcov writes its summary to standard error, after a line naming the file.
  EXPECT_TRUE(HoldsInARow(Lines(summed.out + summed.err), summary))
      << "lcov printed:\n" << summed.out << summed.err;
}

TEST_F(DocumentedRunsTest, TheBenchmarkCountsAreTheOnesARunPrints) {
  ExpectBenchmarkCountsAsShown("shipped files", {"--counts"});
}

TEST_F(DocumentedRunsTest, TheExampleBoardsBenchmarkCountsAreTheOnesARunPrints) {
  if (!std::filesystem::exists(VOREL_IMAGE_DIR "-example/VorelEventWorkerPei.efi")) {
    GTEST_SKIP() << "the example board's images are not built (the default preset builds them)";
  }
  ExpectBenchmarkCountsAsShown("board example", {"--counts", "--board", "example"});
}

}  // namespace
}  // namespace vorel::sim::test
