/*
 * Attaches a line counter to the module in an emulated platform and saves its counts as an lcov
 * tracefile. The constructor needs the debug image and the loaded module, and fails when either is
 * absent; Write then takes whatever the counter has gathered during the run. CheckWritable needs
 * no object, so a bad output path can be refused before any image is loaded.
 */
#include "Tools/vorel-sim/Emulated/CoverageOutput.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "Platform/DebugInfo/SourceLines.h"
#include "Platform/Emulator/SourceLocator.h"
#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

CoverageOutput::CoverageOutput(emulator::EmulatedPlatform& platform, const std::filesystem::path& imageDirectory) {
  const std::string moduleFile = std::string(emulator::PlatformImages::kModuleName) + ".efi";
  std::string problem;
  const auto image = emulator::MatchingDebugImage(imageDirectory, moduleFile, problem);
  if (!image) {
    throw RunnerError("--coverage needs the module's debug image: " +
                      (problem.empty() ? emulator::DebugImagePath(imageDirectory, moduleFile).string() + " is missing"
                                       : problem));
  }
  emulator::Ia32Emulator& cpu = platform.Processor();
  for (const emulator::LoadedImage& loaded : cpu.Images()) {
    if (loaded.name == moduleFile) {
      coverage_ = std::make_unique<emulator::LineCoverage>(cpu, loaded, emulator::SourceLines::FromImage(*image),
                                                           image->PreferredBase());
    }
  }
  if (!coverage_) {
    throw RunnerError("the module image is not loaded");
  }
}

void CoverageOutput::CheckWritable(const std::filesystem::path& file) {
  // With an error_code, a failed lookup yields false instead of throwing, and the open below
  // decides whether the path is usable.
  std::error_code error;
  const bool existed = std::filesystem::exists(file, error);
  if (std::filesystem::is_directory(file, error)) {
    throw RunnerUsageError("--coverage: " + file.string() + " is a folder, not a file to write");
  }
  // Opened to append, so that a file already there keeps its bytes until the run writes it.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) {
    throw RunnerUsageError("--coverage: cannot write " + file.string() + ": " + std::strerror(errno));
  }
  out.close();
  // Opening to append creates a missing file, so the probe deletes what it made; this is why
  // existence is read before the open.
  if (!existed) {
    std::filesystem::remove(file, error);
  }
}

void CoverageOutput::Write(const std::filesystem::path& file, const std::string& testName) const {
  // lcov test names are letters, digits and underscores.
  std::string name = testName;
  // "boot-error 2" becomes "boot_error_2". The cast matters because isalnum is undefined for a
  // negative char.
  for (char& character : name) {
    if (!std::isalnum(static_cast<unsigned char>(character))) {
      character = '_';
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << coverage_->Lcov(name);
  // Closing flushes the buffered bytes, so a write that fails only then is still seen by the test
  // below.
  out.close();
  if (!out) {
    throw RunnerUsageError("--coverage: cannot write " + file.string());
  }
}

}  // namespace vorel::sim
