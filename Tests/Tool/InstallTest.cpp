// The host build installs as the tools beside it do: `cmake --install` into a
// fresh prefix puts the programs in bin, the images, the shipped scenarios and
// the JSON schemas in share/vorel-sim, the manual page in share/man/man1, and
// the installed vorel-sim runs the default boot from there, on the installed
// images, with no VOREL_IMAGE_DIR, giving the build's own document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include <nlohmann/json.hpp>

#include "Tests/Support/WholeFile.h"
#include "Tests/Tool/ProgramRun.h"

namespace vorel::sim::test {
namespace {

using vorel::test::ReadWholeText;

using Json = nlohmann::json;

#ifdef VOREL_EMULATED_SIM
// The order matters: install into an empty prefix, check the files, run the installed programs
// with the environment cleared, compare with the build's own run, and remove the prefix last,
// since the manual page is still read from it near the end.
TEST(InstallTest, TheInstalledProgramRunsTheDefaultBootOnWhatWasInstalledWithIt) {
  const std::filesystem::path prefix =
      std::filesystem::temp_directory_path() / ("vorel-install-test-" + std::to_string(getpid()));
  // A prefix left by an earlier process with the same id would hold files this install may not
  // have written, so it is cleared first.
  std::filesystem::remove_all(prefix);
  const ProgramRun install = RunProgram(VOREL_CMAKE_COMMAND, {"--install", VOREL_HOST_BUILD_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;

  const std::filesystem::path share = prefix / "share" / "vorel-sim";
  std::vector<std::filesystem::path> expected{prefix / "bin" / "vorel-sim", prefix / "bin" / "vorel-ffs",
                                              share / "json-output.schema.json",
                                              share / "Boards" / "default" / "board.toml",
                                              prefix / "share" / "man" / "man1" / "vorel-sim.1"};
  // The native simulator is expected in the prefix only when this build produced one.
  if (std::filesystem::exists(VOREL_NATIVE_SIM)) {
    expected.push_back(prefix / "bin" / "vorel-sim-native");
  }
  for (const char* image : {"VorelEventWorkerPei.efi", "VorelEventWorkerPei.ffs", "VorelEventWorkerPei.fv",
                            "VorelEventWorkerPei.debug.efi", "VorelEventWorkerPei.map", "VorelPlatformFirmware.efi",
                            "VorelPlatformFirmware.debug.efi", "VorelPlatformFirmware.map"}) {
    expected.push_back(share / "images" / image);
  }
  // The list comes from the source folder, so a scenario added there is required in the
  // installation without a change here. Files with other extensions are passed over.
  for (const auto& entry : std::filesystem::directory_iterator(VOREL_SCENARIO_DIR)) {
    if (entry.path().extension() == ".toml") {
      expected.push_back(share / "Scenarios" / entry.path().filename());
    }
  }
  for (const std::filesystem::path& file : expected) {
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file << " is not installed";
  }

  // Run from elsewhere, with nothing pointing at the build.
  const char* chosen = std::getenv("VOREL_IMAGE_DIR");
  // The value is copied because unsetenv may invalidate the pointer getenv returned. The pointer
  // is afterwards only compared with null, which tells a variable that was unset from one that was
  // empty.
  const std::string saved = chosen != nullptr ? chosen : "";
  unsetenv("VOREL_IMAGE_DIR");
  const std::string installed = (prefix / "bin" / "vorel-sim").string();
  const ProgramRun run = RunProgram(installed, {"--json"});
  const ProgramRun version = RunProgram(installed, {"--version"});
  const ProgramRun profile = RunProgram(installed, {"--profile"});
  const ProgramRun built = RunProgram(VOREL_EMULATED_SIM, {"--json"});
  // Restored before the first assertion on the runs, because a failing ASSERT leaves the test at
  // once.
  if (chosen != nullptr) {
    setenv("VOREL_IMAGE_DIR", saved.c_str(), 1);
  }
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "") << "the link maps were found beside the images";
  Json document = Json::parse(run.out);
  Json builtDocument = Json::parse(built.out);
  // The scenario's path is the one difference expected between the two documents. It is checked
  // here and then erased from both, so the rest can be compared whole.
  EXPECT_EQ(document["scenario"], (share / "Scenarios" / "default-boot.toml").string());
  document.erase("scenario");
  builtDocument.erase("scenario");
  EXPECT_EQ(document, builtDocument) << "the installed program runs the build's images";
  EXPECT_NE(profile.out.find("  Universal/VorelEventWorker/Pei/VorelEventWorkerPei.cpp:"), std::string::npos)
      << "the installed debug image gives the profile its source lines: " << profile.out;
  for (const char* image : {"VorelEventWorkerPei.efi", "VorelEventWorkerPei.ffs", "VorelPlatformFirmware.efi"}) {
    // The hash is required to be 64 lower-case hex digits, but its value is left open because it
    // changes with each build of the image.
    EXPECT_TRUE(std::regex_search(version.out, std::regex("image " + (share / "images" / image).string() +
                                                          "  sha256 [0-9a-f]{64}")))
        << version.out;
  }

  // The manual page names every option the program takes.
  const std::string manual = ReadWholeText(prefix / "share" / "man" / "man1" / "vorel-sim.1");
  const ProgramRun help = RunProgram(installed, {"--help"});
  // The group leaves out the two leading dashes, so "--trace-io" gives "trace-io".
  const std::regex option("--([a-z][a-z-]*)");
  std::size_t options = 0;
  // The iterator refers to the text and the expression without copying them, so both are named
  // variables that outlive the loop.
  for (auto found = std::sregex_iterator(help.out.begin(), help.out.end(), option); found != std::sregex_iterator();
       ++found) {
    // The page's source writes a dash as a backslash and a dash, so "trace-io" is searched for as
    // "\-\-trace\-io".
    std::string roff = "\\-\\-";
    for (const char c : (*found)[1].str()) {
      roff += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    EXPECT_NE(manual.find(roff), std::string::npos) << "vorel-sim(1) does not name --" << (*found)[1];
    options++;
  }
  // A help text in which the expression finds little would pass the loop nearly unchecked. An
  // option named twice counts twice, so this is a lower bound on mentions, not on distinct
  // options.
  EXPECT_GE(options, 9u) << help.out;
  std::filesystem::remove_all(prefix);
}
#endif

}  // namespace
}  // namespace vorel::sim::test
