// Runs one of the tool's programs as a user runs it and keeps what it printed
// and its exit status; and the programs this build can run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vorel::sim::test {

struct ProgramRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `arguments`, standard input read from the file `input`.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input = "/dev/null");

struct ToolProgram {
  std::string name;  // "emulated" or "native"
  std::string path;
};

// Test names show the program by its name.
inline void PrintTo(const ToolProgram& program, std::ostream* out) { *out << program.name; }

// vorel-sim when this build has it, and vorel-sim-native when its build is there.
std::vector<ToolProgram> AvailablePrograms();

// A file of the shipped Scenarios/ folder.
std::string ShippedScenario(const std::string& name);

// Writes `text` to a fresh file in the temporary folder and returns its path.
std::string WriteTemporaryScenario(const std::string& name, const std::string& text);

}  // namespace vorel::sim::test
