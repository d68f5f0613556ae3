// The runs docs/debugging.md shows, made again: its debugging session (the
// commands typed into gdb, the output expected line for line), the symbol
// commands the stub prints, its profile lines and its lcov summary. Addresses, line numbers and figures in those blocks are
// the ones the tools print today; a failure prints the run's own text, ready to
// take into the page. Two things are not compared: blank lines, which gdb prints
// differently in batch mode, and the hash in the names of anonymous-namespace
// functions, which the compiler takes from the checkout's full path.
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
#include "Tests/Tool/ProgramRun.h"

namespace vorel::sim::test {
namespace {

using std::chrono::seconds;

constexpr seconds kStartLimit{30};
constexpr seconds kSessionLimit{120};
constexpr const char* kListening = "vorel-sim: gdb: waiting for a debugger on ";
constexpr const char* kPrompt = "(gdb) ";
constexpr const char* kFence = "```";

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

// The lines of the page's fenced block whose first line starts with `head`.
std::vector<std::string> BlockOfDebuggingPage(const std::string& head) {
  std::ifstream file(std::filesystem::path(VOREL_SOURCE_ROOT) / "docs/debugging.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::vector<std::string> page = Lines(text.str());
  for (std::size_t at = 0; at + 1 < page.size(); at++) {
    if (!StartsWith(page[at], kFence) || !StartsWith(page[at + 1], head)) {
      continue;
    }
    std::vector<std::string> block;
    for (std::size_t line = at + 1; line < page.size() && !StartsWith(page[line], kFence); line++) {
      block.push_back(page[line]);
    }
    return block;
  }
  ADD_FAILURE() << "docs/debugging.md has no block starting with " << head;
  return {};
}

// Whether `part` stands in `whole` as consecutive lines.
bool HoldsInARow(const std::vector<std::string>& whole, const std::vector<std::string>& part) {
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

class DocumentedRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef VOREL_EMULATED_SIM
    GTEST_SKIP() << "this build has no emulated vorel-sim";
#else
    sim_ = VOREL_EMULATED_SIM;
#endif
  }

  std::string sim_;
};

TEST_F(DocumentedRunsTest, TheDebuggingSessionIsTheOneGdbPrints) {
  const std::optional<std::string> gdb = FindProgram("gdb");
  if (!gdb) {
    GTEST_SKIP() << "gdb is not installed (scripts/install-dependencies installs it)";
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
  const std::optional<std::string> gdb = FindProgram("gdb");
  if (!gdb) {
    GTEST_SKIP() << "gdb is not installed (scripts/install-dependencies installs it)";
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
  const std::optional<std::string> lcov = FindProgram("lcov");
  if (!lcov) {
    GTEST_SKIP() << "lcov is not installed (scripts/install-dependencies installs it)";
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

}  // namespace
}  // namespace vorel::sim::test
