// vorel-sim --coverage FILE: the module's line coverage of the run, in lcov
// format, from the module's debug image.
#pragma once

#include <filesystem>
#include <memory>

#include "Platform/Emulator/EmulatedPlatform.h"
#include "Platform/Emulator/LineCoverage.h"

namespace vorel::sim {

class CoverageOutput {
 public:
  // Reads the module's debug image in `imageDirectory` (a RunnerError when it
  // is missing) and counts the blocks run; the platform must not have run yet.
  CoverageOutput(emulator::EmulatedPlatform& platform, const std::filesystem::path& imageDirectory);

  // Whether `file` can be written, before anything runs: a RunnerUsageError
  // (a command-line error) when it cannot. An existing file is left as it is.
  static void CheckWritable(const std::filesystem::path& file);

  // Writes the tracefile; a RunnerUsageError when it cannot.
  void Write(const std::filesystem::path& file, const std::string& testName) const;

 private:
  std::unique_ptr<emulator::LineCoverage> coverage_;
};

}  // namespace vorel::sim
