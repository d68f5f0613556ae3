// vorel-ffs run as the build runs it: the options it is given, and for every
// bad input a message naming what is wrong and a non-zero exit, never a file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Platform/ImageFormat/FirmwareFile.h"
#include "Platform/ImageFormat/FirmwareFileFormat.h"
#include "Tests/Support/SystemImages.h"
#include "Tools/vorel-ffs/FirmwareFileWriter.h"

namespace vorel::test {
namespace {

namespace pi = emulator::pi;

// exitStatus is -1 when the command did not exit normally, a value that none of the tests expects.
struct WriterRun {
  int exitStatus = -1;
  std::string messages;
};

// Runs the real program through the shell with a full set of options, so a test names only what it
// changes. The output of each test goes into a folder of its own.
class WriterProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              (std::string("vorel-ffs-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier run could otherwise decide the checks on whether an output file
    // exists.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // The module's options with `changes` replacing or adding some; an empty value drops the option.
  WriterRun Run(const std::vector<std::pair<std::string, std::string>>& changes) const {
    std::vector<std::pair<std::string, std::string>> options = {
        {"--image", ImagePath(kModuleImageName).string()},
        {"--name", "411BD764-4067-1332-7BF0-9C8800225A3D"},
        {"--depex", "09390E3A-4E3B-50F1-9F7B-CBACBB0E81E3"},
        {"--ui", "VorelEventWorkerPei"},
        {"--version", "1.0"},
        {"--ffs", Path("out.ffs")}};
    // A change replaces the option of the same name, as with --depex, or is appended when there is
    // none, as with --fv. An empty value stays in the list and is skipped when the command is
    // built.
    for (const auto& [option, value] : changes) {
      auto found = std::find_if(options.begin(), options.end(), [&](const auto& entry) { return entry.first == option; });
      if (found == options.end()) {
        options.emplace_back(option, value);
      } else {
        found->second = value;
      }
    }
    // Single quotes keep the shell from splitting or expanding a value, so no path or value may
    // contain a single quote itself.
    std::string command = std::string("'") + VOREL_FFS_PROGRAM + "'";
    for (const auto& [option, value] : options) {
      if (!value.empty()) {
        command += " " + option + " '" + value + "'";
      }
    }
    // The order matters: standard output is sent to the file first, and standard error then
    // follows it there.
    command += " > '" + Path("messages.txt") + "' 2>&1";
    // The result is a wait status, not an exit code, and has to be unpacked. A shell that cannot
    // find the program exits with 127, which then appears as the exit status.
    const int status = std::system(command.c_str());
    std::ifstream stream(Path("messages.txt"));
    std::stringstream messages;
    messages << stream.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, messages.str()};
  }

  std::filesystem::path folder_;
};

TEST_F(WriterProgramTest, ATrueDependencyAndAPe32SectionAreWhatTheOptionsSay) {
  const WriterRun run = Run({{"--depex", "TRUE"}, {"--form", "pe32"}, {"--build-number", "513"}, {"--fv", Path("out.fv")}});
  ASSERT_EQ(run.exitStatus, 0) << run.messages;
  EXPECT_EQ(run.messages, "");
  const emulator::FirmwareFile file = emulator::FirmwareFile::FromFile(Path("out.ffs"));
  ASSERT_EQ(file.Sections().size(), 4u);
  EXPECT_EQ(file.Sections()[0].body, (std::vector<std::uint8_t>{pi::kDependencyTrue, pi::kDependencyEnd}));
  EXPECT_EQ(file.Sections()[1].type, pi::kSectionPe32);
  std::ifstream efi(ImagePath(kModuleImageName), std::ios::binary);
  // The PE32 form has to carry the image file byte for byte.
  EXPECT_EQ(file.Sections()[1].body, (std::vector<std::uint8_t>{std::istreambuf_iterator<char>(efi), {}}));
  EXPECT_EQ(file.Sections()[3].body, ffs::VersionSection(513, "1.0").body);
  EXPECT_TRUE(std::filesystem::exists(Path("out.fv")));
}

// Status 1 stands for a value whose content is unusable, 2 for an option that is missing or names
// an unknown choice. The dependency keyword is case sensitive, so 'true' is taken for a GUID and
// rejected.
TEST_F(WriterProgramTest, EveryBadInputIsAMessageAndAFailureWithNoFileWritten) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // program runs.
  std::ofstream(Path("text.efi")) << "not an image";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> changes;
    int exitStatus;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no image file", {{"--image", Path("missing.efi")}}, 1, "cannot read"},
      {"not a PE32 image", {{"--image", Path("text.efi")}}, 1, "DOS header"},
      {"not a PE32 image, as PE32", {{"--image", Path("text.efi")}, {"--form", "pe32"}}, 1, "DOS header"},
      {"a file name that is no GUID", {{"--name", "411BD764"}}, 1, "file name '411BD764' is not a GUID"},
      {"a dependency that is no GUID", {{"--depex", "true"}}, 1, "dependency 'true' is not a GUID"},
      {"a name that is not ASCII", {{"--ui", "Caf\xC3\xA9"}}, 1, "is not plain ASCII text"},
      {"an unknown image form", {{"--form", "coff"}}, 2, "--form"},
      {"no file name", {{"--name", ""}}, 2, "--name"},
      {"no output", {{"--ffs", ""}}, 2, "--ffs"},
  };
  for (const Case& tested : cases) {
    SCOPED_TRACE(tested.name);
    // Removed for each case, so a file found afterwards can only come from this run.
    std::filesystem::remove(Path("out.ffs"));
    const WriterRun run = Run(tested.changes);
    EXPECT_EQ(run.exitStatus, tested.exitStatus);
    EXPECT_NE(run.messages.find(tested.message), std::string::npos) << run.messages;
    EXPECT_FALSE(std::filesystem::exists(Path("out.ffs")));
  }
}

}  // namespace
}  // namespace vorel::test
