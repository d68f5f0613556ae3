// A fault report names the source line of the faulting instruction, and the
// profile the line of each function's first instruction, when the image's
// debug image lies beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Tests/Tool/ProgramRun.h"
#include "Tests/Tool/RepositorySource.h"

namespace vorel::sim::test {
namespace {

using Json = nlohmann::json;

#ifdef VOREL_EMULATED_SIM
// The text of line `number` of `file` (repository-relative).
std::string LineText(const std::string& file, int number) {
  // A file that does not open makes the first getline fail, so it gives the same empty string as a
  // number past the last line; the expectation on the text then fails rather than the read.
  std::ifstream source(std::filesystem::path(VOREL_SOURCE_ROOT) / file);
  std::string line;
  // Lines count from 1, as in the report, so number 1 returns the first line read.
  for (int at = 1; std::getline(source, line); ++at) {
    if (at == number) {
      return line;
    }
  }
  return "";
}

// One run with the debug images in place gives the reference report. The loop then repeats the
// scenario from a folder holding chosen copies of the images and compares its report with the
// reference minus the source line.
TEST(FaultSourceTest, TheFaultNamesItsSourceLineFromTheDebugImage) {
  const std::string scenario = ShippedScenario("fault-unmapped-address.toml");

  const ProgramRun json = RunProgram(VOREL_EMULATED_SIM, {scenario, "--json"});
  ASSERT_EQ(json.exitStatus, 1) << json.err;
  // The scenario's payload address is 0x100: the fault is a read through the
  // copy's source pointer.
  const std::string copies = "Library/MemoryOps/MemoryOps.cpp:";
  // A fault without the key gives an empty string, so the prefix assertion below fails with a
  // message before stoi could throw on missing digits.
  const std::string source = Json::parse(json.out)["fault"].value("source", "");
  ASSERT_EQ(source.substr(0, copies.size()), copies) << source;
  // What follows the prefix is the line number: "Library/MemoryOps/MemoryOps.cpp:41" leaves "41".
  const std::string line = LineText("Library/MemoryOps/MemoryOps.cpp", std::stoi(source.substr(copies.size())));
  // The check reads the text of the line instead of fixing its number, so edits that move the copy
  // loop within its file do not break it.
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
    // The process id keeps test programs running at the same time out of each other's folder. Each
    // pass builds the folder anew, because copy_file throws when its target already exists.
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
      // The firmware's debug image takes the name expected beside the module, so the file is found
      // but belongs to another image.
      std::filesystem::copy_file(images / "VorelPlatformFirmware.debug.efi", folder / "VorelEventWorkerPei.debug.efi");
    }
    setenv("VOREL_IMAGE_DIR", folder.c_str(), 1);
    const ProgramRun withoutLines = RunProgram(VOREL_EMULATED_SIM, {scenario, "--json"});
    const ProgramRun coverage = RunProgram(VOREL_EMULATED_SIM, {scenario, "--coverage", (folder / "c.info").string()});
    // The environment and the folder are restored before any assertion: a failing ASSERT returns
    // from the test at once and would leave both behind for the tests after it.
    unsetenv("VOREL_IMAGE_DIR");
    std::filesystem::remove_all(folder);
    ASSERT_EQ(withoutLines.exitStatus, 1) << withoutLines.err;
    const Json document = Json::parse(withoutLines.out);
    EXPECT_FALSE(document["fault"].contains("source"));
    EXPECT_EQ(document, withSource) << "the debug image changes nothing else";
    // A fault report does without its source line, but coverage refuses to run, with a status of
    // its own and the reason on the error stream.
    EXPECT_EQ(coverage.exitStatus, 3);
    EXPECT_NE(coverage.err.find(foreignDebugImage ? "VorelEventWorkerPei.debug.efi is not the debug image of "
                                                    "VorelEventWorkerPei.efi: "
                                                  : "VorelEventWorkerPei.debug.efi is missing"),
              std::string::npos)
        << coverage.err;
  }
}
TEST(FaultSourceTest, TheProfileNamesTheLineOfEachFunctionsFirstInstruction) {
  const ProgramRun run = RunProgram(VOREL_EMULATED_SIM, {"--profile"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string entrySource = "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.cpp";
  // Without the heading, find gives npos and substr throws, so a run that printed no profile fails
  // here.
  std::istringstream text(run.out.substr(run.out.find("\nprofile: ")));
  std::size_t rows = 0;
  for (std::string line; std::getline(text, line);) {
    // "       733   39.2%  PeimEntryPoint  Universal/...cpp:29"
    if (line.find('%') == std::string::npos) {
      continue;
    }
    ++rows;
    // The last colon and the last space bound the file name. In a row ending "
    // Universal/A.cpp:29" the text between them is "Universal/A.cpp" and the text after the colon
    // is "29".
    const auto colon = line.rfind(':');
    const auto space = line.rfind(' ');
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string file = line.substr(space + 1, colon - space - 1);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(VOREL_SOURCE_ROOT) / file)) << line;
    if (line.find(" PeimEntryPoint ") != std::string::npos) {
      EXPECT_EQ(file, entrySource);
      const int head = LineOf(entrySource, "EFI_STATUS EFIAPI PeimEntryPoint (");
      const int number = std::stoi(line.substr(colon + 1));
      EXPECT_GE(number, head) << line;
      EXPECT_LE(number, head + 2) << line;
    }
  }
  // Without this, output with no percentage rows would pass with nothing checked.
  EXPECT_GT(rows, 0u);
}
#endif

}  // namespace
}  // namespace vorel::sim::test
