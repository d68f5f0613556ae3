/*
 * Starts a program with its standard output and error going to temporary files, so that a test can
 * watch the error text while the program runs and collect everything at its end. The files also
 * spare the test from draining pipes. The process id is the shared state: it is positive while
 * there is a child to reap, and Wait resets it so that the destructor leaves an already reaped id
 * alone. Wait is therefore called once, after any wait for a marker that needs the program
 * running. The free functions find a program on PATH and run one in the foreground under a time
 * limit.
 */
#include "Tests/Support/WholeFile.h"
#include "Tests/Tool/BackgroundProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace vorel::sim::test {

namespace {

using vorel::test::ReadWholeText;

// A wait can overrun its limit by about one interval, as the deadline is checked between sleeps.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// The process id keeps test programs running side by side apart, and the serial number keeps apart
// the objects within one: the first object gets 1 for stdout and 2 for stderr.
std::filesystem::path UniquePath(const std::string& name) {
  static int serial = 0;
  return std::filesystem::temp_directory_path() /
         ("vorel-background-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + "-" + name);
}

}  // namespace

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& arguments)
    : out_(UniquePath("stdout")), err_(UniquePath("stderr")) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The call wants pointers to non-const characters but does not write through them. They borrow
  // from the parameters, which outlive the call.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // The path is used as given, without a search of PATH, and an error comes back as the return
  // value.
  const int spawned = posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + program);
  }
}

BackgroundProgram::~BackgroundProgram() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    // Reaps the killed child, so no zombie remains and it has stopped writing before its files are
    // removed.
    waitpid(child_, nullptr, 0);
  }
  std::filesystem::remove(out_);
  std::filesystem::remove(err_);
}

std::optional<std::string> BackgroundProgram::WaitForError(const std::string& marker, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadWholeText(err_);
    const auto found = text.find(marker);
    // A marker counts only once its line is complete. With the marker "port ", the text "port 12"
    // keeps the loop waiting, and "port 1234" with its line end yields "1234".
    const auto end = found == std::string::npos ? found : text.find('\n', found);
    if (end != std::string::npos) {
      return text.substr(found + marker.size(), end - found - marker.size());
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::nullopt;
}

ProgramRun BackgroundProgram::Wait(std::chrono::seconds limit) {
  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG the result is 0 while the child still runs.
  while (waitpid(child_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child_, SIGKILL);
      waitpid(child_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  child_ = -1;
  // Follows the shell's convention: an exit with 3 gives 3, and a kill by signal 9 gives 137.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadWholeText(out_);
  run.err = ReadWholeText(err_);
  return run;
}

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    // Empty entries of PATH are passed over, and an unset PATH finds nothing.
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return std::nullopt;
}

ProgramRun RunBounded(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::seconds limit) {
  // The options of timeout must precede the duration and the program. A program that ignores the
  // first signal is killed 5 seconds later, so a limit of 30 can take 35.
  std::vector<std::string> bounded{"--kill-after=5", std::to_string(limit.count()), program};
  bounded.insert(bounded.end(), arguments.begin(), arguments.end());
  const auto timeout = FindProgram("timeout");
  if (!timeout) {
    throw std::runtime_error("timeout(1) is not installed");
  }
  return RunProgram(*timeout, bounded);
}

}  // namespace vorel::sim::test
