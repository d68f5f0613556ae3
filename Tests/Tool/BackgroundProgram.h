// A program of the tool started in the background, as a debugger's peer: its
// output goes to files read when it ends, and every wait is bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Tests/Tool/ProgramRun.h"

namespace vorel::sim::test {

class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& arguments);
  // Kills the program if it is still running.
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // The first text after `marker` up to the end of its line, once the program
  // has written it to standard error; nullopt when it has not within `limit`.
  std::optional<std::string> WaitForError(const std::string& marker, std::chrono::seconds limit);
  // Its output and exit status, killing it after `limit`.
  ProgramRun Wait(std::chrono::seconds limit);

 private:
  pid_t child_ = -1;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

// Where `name` lies on PATH; nullopt when it is not installed.
std::optional<std::string> FindProgram(const std::string& name);

// `program` with `arguments`, killed by timeout(1) after `limit`.
ProgramRun RunBounded(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::seconds limit);

}  // namespace vorel::sim::test
