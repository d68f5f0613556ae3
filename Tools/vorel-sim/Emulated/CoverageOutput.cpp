#include "Tools/vorel-sim/Emulated/CoverageOutput.h"

#include <cctype>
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

void CoverageOutput::Write(const std::filesystem::path& file, const std::string& testName) const {
  // lcov test names are letters, digits and underscores.
  std::string name = testName;
  for (char& character : name) {
    if (!std::isalnum(static_cast<unsigned char>(character))) {
      character = '_';
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << coverage_->Lcov(name);
  out.close();
  if (!out) {
    throw RunnerError("--coverage: cannot write " + file.string());
  }
}

}  // namespace vorel::sim
