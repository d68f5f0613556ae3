/*
 * Starts a program as a child process with its standard streams tied to files, waits for it, and
 * returns its exit status with the text of both outputs. The outputs pass through temporary files
 * named after the test's process id, so the child cannot block on a full pipe. They are read only
 * once the child has ended, and then removed. Further helpers list the programs that can be run
 * and give scenario paths to pass to them.
 */
#include "Tests/Support/WholeFile.h"
#include "Tests/Tool/ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace vorel::sim::test {

namespace {

using vorel::test::ReadWholeText;

std::filesystem::path TemporaryPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("vorel-tool-test-" + std::to_string(getpid()) + "-" + name);
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input) {
  const std::filesystem::path out = TemporaryPath("stdout");
  const std::filesystem::path err = TemporaryPath("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  // By convention the first argument is the program itself. The pointers borrow the strings'
  // storage, which outlives the spawn call.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  int status = 0;
  // The child must have ended before its output files are read, or they could be incomplete.
  waitpid(child, &status, 0);

  ProgramRun run;
  // A child ended by a signal gets 128 plus the signal's number, as shells report it: SIGKILL, 9,
  // gives 137.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadWholeText(out);
  run.err = ReadWholeText(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

std::vector<ToolProgram> AvailablePrograms() {
  std::vector<ToolProgram> programs;
#ifdef VOREL_EMULATED_SIM
  programs.push_back({"emulated", VOREL_EMULATED_SIM});
#endif
  if (std::filesystem::exists(VOREL_NATIVE_SIM)) {
    programs.push_back({"native", VOREL_NATIVE_SIM});
  }
  return programs;
}

std::string ShippedScenario(const std::string& name) { return std::string(VOREL_SCENARIO_DIR) + "/" + name; }

std::string WriteTemporaryScenario(const std::string& name, const std::string& text) {
  const std::filesystem::path path = TemporaryPath(name);
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the path is returned.
  std::ofstream(path) << text;
  return path.string();
}

}  // namespace vorel::sim::test
