// A fault report names the source line of the faulting instruction when the
// image's debug image lies beside it, and nothing more without one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Tests/Tool/ProgramRun.h"

namespace vorel::sim::test {
namespace {

using Json = nlohmann::json;

#ifdef VOREL_EMULATED_SIM
// The text of line `number` of `file` (repository-relative).
std::string LineText(const std::string& file, int number) {
  std::ifstream source(std::filesystem::path(VOREL_SOURCE_ROOT) / file);
  std::string line;
  for (int at = 1; std::getline(source, line); ++at) {
    if (at == number) {
      return line;
    }
  }
  return "";
}

TEST(FaultSourceTest, TheFaultNamesItsSourceLineFromTheDebugImage) {
  const std::string scenario = ShippedScenario("fault-unmapped-address.toml");

  const ProgramRun json = RunProgram(VOREL_EMULATED_SIM, {scenario, "--json"});
  ASSERT_EQ(json.exitStatus, 1) << json.err;
  // The scenario's payload address is 0x100: the fault is a read through the
  // copy's source pointer.
  const std::string copies = "Library/MemoryOps/MemoryOps.cpp:";
  const std::string source = Json::parse(json.out)["fault"].value("source", "");
  ASSERT_EQ(source.substr(0, copies.size()), copies) << source;
  const std::string line = LineText("Library/MemoryOps/MemoryOps.cpp", std::stoi(source.substr(copies.size())));
  EXPECT_TRUE(line.find("From[") != std::string::npos || line.find("Source") != std::string::npos) << line;
  const ProgramRun text = RunProgram(VOREL_EMULATED_SIM, {scenario});
  EXPECT_NE(text.out.find("\n  source        " + source + "\n"), std::string::npos) << text.out;

  // The shipped images alone, or with a debug image that is another image's:
  // the same report without a source line.
  Json withSource = Json::parse(json.out);
  withSource["fault"].erase("source");
  const std::filesystem::path images = VOREL_IMAGE_DIR;
  for (const bool foreignDebugImage : {false, true}) {
    SCOPED_TRACE(foreignDebugImage ? "the firmware's debug image as the module's" : "no debug images");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vorel-images-" + std::to_string(getpid()));
    std::filesystem::create_directory(folder);
    for (const char* name : {"VorelEventWorkerPei", "VorelPlatformFirmware"}) {
      for (const char* extension : {".efi", ".map"}) {
        const std::string file = std::string(name) + extension;
        std::filesystem::copy_file(images / file, folder / file);
      }
    }
    if (foreignDebugImage) {
      std::filesystem::copy_file(images / "VorelPlatformFirmware.debug.efi", folder / "VorelEventWorkerPei.debug.efi");
    }
    setenv("VOREL_IMAGE_DIR", folder.c_str(), 1);
    const ProgramRun withoutLines = RunProgram(VOREL_EMULATED_SIM, {scenario, "--json"});
    const ProgramRun coverage = RunProgram(VOREL_EMULATED_SIM, {scenario, "--coverage", (folder / "c.info").string()});
    unsetenv("VOREL_IMAGE_DIR");
    std::filesystem::remove_all(folder);
    ASSERT_EQ(withoutLines.exitStatus, 1) << withoutLines.err;
    const Json document = Json::parse(withoutLines.out);
    EXPECT_FALSE(document["fault"].contains("source"));
    EXPECT_EQ(document, withSource) << "the debug image changes nothing else";
    EXPECT_EQ(coverage.exitStatus, 3);
    EXPECT_NE(coverage.err.find(foreignDebugImage ? "VorelEventWorkerPei.debug.efi is not the debug image of "
                                                    "VorelEventWorkerPei.efi: "
                                                  : "VorelEventWorkerPei.debug.efi is missing"),
              std::string::npos)
        << coverage.err;
  }
}
#endif

}  // namespace
}  // namespace vorel::sim::test
