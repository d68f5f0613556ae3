// The built VorelEventWorkerPei.ffs and .fv: what the file says of the module,
// that its image section is exactly the built .efi (in TE form unless the build
// chose PE32), and that the volume holds the file unchanged; then UEFIExtract,
// a parser of firmware images written by others, reads the volume.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "Platform/ImageFormat/FirmwareFile.h"
#include "Platform/ImageFormat/FirmwareFileFormat.h"
#include "Tests/Support/SystemImages.h"
#include "Tests/Support/WholeFile.h"
#include "Tools/vorel-ffs/FirmwareFileWriter.h"
#include "Tools/vorel-ffs/TerseImage.h"

namespace vorel::test {
namespace {

namespace pi = emulator::pi;

constexpr const char* kModuleFileGuid = "411BD764-4067-1332-7BF0-9C8800225A3D";
constexpr const char* kHandlerPpiGuid = "09390E3A-4E3B-50F1-9F7B-CBACBB0E81E3";
constexpr const char* kFileSystem2Guid = "8C8CE578-8A3D-4F1C-9935-896185C32DD3";
// The fixed part of the volume header takes 56 bytes, and a block map of one entry and its
// terminator adds 2 * 8, which makes 72 or 0x48. The report's base of 00000048 for the file is the
// same number.
constexpr std::size_t kVolumeHeaderLength = 0x48;

std::filesystem::path ModuleFile(const char* extension) {
  return ImageDirectory() / (std::string(kModuleImageName) + extension);
}

TEST(ShippedFirmwareFileTest, TheFileNamesThePeimAndHoldsItsSectionsInOrder) {
  const emulator::FirmwareFile file = emulator::FirmwareFile::FromFile(ModuleFile(".ffs"));
  EXPECT_EQ(pi::FormatGuid(file.FileName()), kModuleFileGuid);
  EXPECT_EQ(file.Type(), pi::kFileTypePeim);
  // Fatal, because the checks below index the sections by position.
  ASSERT_EQ(file.Sections().size(), 4u);
  const auto& sections = file.Sections();

  EXPECT_EQ(sections[0].type, pi::kSectionPeiDependency);
  EXPECT_EQ(sections[0].body, ffs::DependencyExpression(std::vector{*pi::ParseGuid(kHandlerPpiGuid)}))
      << "the default dependency: the status-code handler PPI";

  const std::vector<std::uint8_t> efi = ReadWholeBytes(ImagePath(kModuleImageName));
  // The build decides on the form, so the test takes it from the section's type. For TE it
  // converts the built .efi again and expects identical bytes, which also requires the conversion
  // to be deterministic.
  if (sections[1].type == pi::kSectionTe) {
    EXPECT_EQ(sections[1].body, ffs::MakeTerseImage(efi));
  } else {
    EXPECT_EQ(sections[1].type, pi::kSectionPe32);
    EXPECT_EQ(sections[1].body, efi);
  }
  EXPECT_EQ(sections[2].type, pi::kSectionUserInterface);
  EXPECT_EQ(sections[2].body, ffs::Ucs2(kModuleImageName));
  // Just the type is checked here; the version's content is left open.
  EXPECT_EQ(sections[3].type, pi::kSectionVersion);
}

TEST(ShippedFirmwareFileTest, TheVolumeHoldsTheFileUnchangedAfterItsHeader) {
  const std::vector<std::uint8_t> ffs = ReadWholeBytes(ModuleFile(".ffs"));
  const std::vector<std::uint8_t> fv = ReadWholeBytes(ModuleFile(".fv"));
  // Without enough bytes in the volume the comparison below would read past its end, so a short
  // volume stops the test.
  ASSERT_GE(fv.size(), kVolumeHeaderLength + ffs.size());
  // 0x48 is a multiple of the 8-byte file alignment, so the first file follows the header without
  // padding.
  EXPECT_TRUE(std::equal(ffs.begin(), ffs.end(), fv.begin() + kVolumeHeaderLength));
}

// UEFIExtract's report: one line per element, "Type | Subtype | Base | Size | CRC32 | Name".
class UefiExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(VOREL_UEFIEXTRACT)) << "UEFIExtract (uefitool-cli) is not installed";
    folder_ = std::filesystem::path(::testing::TempDir()) /
              (std::string("vorel-uefiextract-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run left, so that the reports and dumps read later come from this
    // run.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The tool works on a copy because it writes its results next to its input, which would
    // otherwise be the folder of the built images.
    std::filesystem::copy_file(ModuleFile(".fv"), folder_ / "Module.fv");
  }

  // Runs UEFIExtract in the test's own folder (tests may run side by side) and returns what it printed.
  std::string Extract(const std::string& mode) {
    const std::string command = "cd '" + folder_.string() + "' && '" + VOREL_UEFIEXTRACT + "' Module.fv " + mode +
                                " > messages.txt 2>&1";
    // A fatal assertion cannot be used in a function that returns a value, so a failed run is
    // recorded and the test goes on to compare the messages.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadWholeText(folder_ / "messages.txt");
  }

  std::filesystem::path folder_;
};

// The only message: a volume that is not a boot volume has no top file (no reset vector).
constexpr const char* kNoTopFileMessage = "parse: not a single Volume Top File is found, the image may be corrupted\n";

TEST_F(UefiExtractTest, TheReportShowsTheVolumeThePeimItsSectionsAndFreeSpaceAndNoError) {
  // The whole output is compared, so one further message from the parser fails the test.
  EXPECT_EQ(Extract("report"), kNoTopFileMessage);
  const std::string report = ReadWholeText(folder_ / "Module.fv.report.txt");
  // One pattern per report line, in the order of the elements in the volume. Sizes and CRCs are
  // matched as any eight hex digits because they change with the module, while the bases of the
  // volume and the file are fixed.
  const std::vector<std::string> expected = {
      R"(^ Volume +\| FFSv2 +\| 00000000 \| [0-9A-F]{8} \| [0-9A-F]{8} \| - )" + std::string(kFileSystem2Guid) + "$",
      R"(^ File +\| PEI module +\| 00000048 \| [0-9A-F]{8} \| [0-9A-F]{8} \| -- )" + std::string(kModuleFileGuid) +
          " \\| VorelEventWorkerPei$",
      R"(^ Section +\| PEI dependency +\|)",
      R"(^ Section +\| (TE image|PE32 image) +\|)",
      R"(^ Section +\| UI +\|)",
      R"(^ Section +\| Version +\|)",
      R"(^ Free space +\|)",
  };
  std::istringstream lines(report);
  std::string line;
  std::getline(lines, line);  // the column titles
  std::getline(lines, line);  // the image as a whole
  for (const std::string& pattern : expected) {
    // Lines and patterns advance together, so a missing or additional element shows up as a
    // mismatch at its place. The assertion is fatal because no line is left to compare.
    ASSERT_TRUE(std::getline(lines, line)) << "the report ends before " << pattern << ":\n" << report;
    EXPECT_TRUE(std::regex_search(line, std::regex(pattern))) << line << "\nis not\n" << pattern;
  }
  // With two leading lines and seven patterns, the report must have exactly nine lines.
  EXPECT_FALSE(std::getline(lines, line)) << "more than expected: " << line;
}

TEST_F(UefiExtractTest, EveryChecksumIsValidAndTheDependencyIsTheHandlerPpi) {
  EXPECT_EQ(Extract("all"), kNoTopFileMessage);
  // In this mode the tool unpacks the volume into nested folders, each named by the element's
  // index and its name and holding an info.txt.
  const std::filesystem::path volume = folder_ / "Module.fv.dump" / ("0 " + std::string(kFileSystem2Guid));
  const std::string volumeInfo = ReadWholeText(volume / "info.txt");
  EXPECT_NE(volumeInfo.find("Erase polarity: 1"), std::string::npos) << volumeInfo;
  EXPECT_TRUE(std::regex_search(volumeInfo, std::regex("Checksum: [0-9A-F]+h, valid"))) << volumeInfo;

  const std::filesystem::path file = volume / "0 VorelEventWorkerPei";
  const std::string fileInfo = ReadWholeText(file / "info.txt");
  // With erase polarity 1 the state bits are stored inverted. The three bits for header
  // construction, valid header and valid data make 07h, which is F8h once inverted.
  EXPECT_NE(fileInfo.find("State: F8h"), std::string::npos) << fileInfo;
  EXPECT_TRUE(std::regex_search(fileInfo, std::regex("Header checksum: [0-9A-F]+h, valid"))) << fileInfo;
  EXPECT_TRUE(std::regex_search(fileInfo, std::regex("Data checksum: [0-9A-F]+h, valid"))) << fileInfo;

  const std::string dependency = ReadWholeText(file / "0 PEI dependency section" / "info.txt");
  // The parsed expression must be a single push of the PPI's GUID followed directly by the end, so
  // an additional dependency would not match.
  EXPECT_NE(dependency.find("Parsed expression:\nPUSH " + std::string(kHandlerPpiGuid) + "\nEND"), std::string::npos)
      << dependency;
  // The index 2 in the folder name is the section's position: the dependency is 0 and the image 1.
  // A change in the section order would alter this path.
  EXPECT_NE(ReadWholeText(file / "2 UI section" / "info.txt").find("Text: VorelEventWorkerPei"), std::string::npos);
}

}  // namespace
}  // namespace vorel::test
