// vorel-ffs insert on the 32-bit firmware image QEMU boots: the module's and the
// QEMU board's files land in the PEI volume inside the LZMA-compressed section,
// every size and checksum around them is right, nothing else of the image
// changes, UEFIExtract finds both files and no problem; and what a Foundation
// would refuse (a TE image of the old layout), a second copy of a file or an
// image without such a volume is refused with a message.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>

#include "Platform/ImageFormat/FirmwareFile.h"
#include "Platform/ImageFormat/FirmwareFileFormat.h"
#include "Platform/ImageFormat/ImageBytes.h"
#include "Tests/Support/SystemImages.h"
#include "Tests/Support/WholeFile.h"
#include "Tools/vorel-ffs/FirmwareFileWriter.h"
#include "Tools/vorel-ffs/LzmaAlone.h"
#include "Tools/vorel-ffs/PeiVolumeInsertion.h"
#include "Tools/vorel-ffs/TerseImage.h"
#include "Tools/vorel-ffs/VolumeWalk.h"
#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::test {
namespace {

namespace pi = emulator::pi;
using ffs::Bytes;

constexpr const char* kBoardPeimName = "VorelQemuBoardPeim";
// The compressed volume file of the firmware image: the first file of its first volume.
constexpr std::size_t kCompressedFileOffset = 0x78;
// The section starts right behind the 24-byte file header, so 0x78 + 0x18 = 0x90 from the start of
// the image. Both offsets belong to this image; another image with a different first file would
// need other values.
constexpr std::size_t kSectionOffset = kCompressedFileOffset + sizeof(pi::FileHeader);

// The qemu board's images: the module built for it and the board's PEIM.
std::filesystem::path FirmwareFilePath(const std::string& name) { return ImageDirectory() / "qemu" / (name + ".ffs"); }

// The decoded stream of the image's compressed section.
ffs::LzmaAloneStream DecodedVolumes(const Bytes& flash) {
  // The header is copied out because nothing guarantees that the bytes at this offset are aligned
  // for the struct.
  pi::GuidDefinedSectionHeader section;
  std::memcpy(&section, flash.data() + kSectionOffset, sizeof section);
  const std::uint32_t size = pi::ReadSize24(section.common.size);
  // The section's size counts its own headers, and dataOffset is measured from the section's
  // start. The stream is therefore what remains after dataOffset: a section of 0x1000 bytes with
  // its data at 0x18 holds a stream of 0xFE8 bytes.
  return ffs::DecodeLzmaAlone(std::span(flash).subspan(kSectionOffset + section.dataOffset, size - section.dataOffset));
}

// Finds the first volume-image section of the decoded stream and skips its 4-byte section header.
// The result is a view into the argument, so the decoded bytes must outlive it; that is why the
// tests keep each decoded stream in a local variable.
std::span<const std::uint8_t> PeiVolume(const Bytes& volumes) {
  for (const ffs::SectionAt& section : ffs::SectionsOf(volumes)) {
    if (section.type == pi::kSectionVolumeImage) {
      return std::span(volumes).subspan(section.offset + 4, section.size - 4);
    }
  }
  // Without a volume-image section the caller gets an empty span.
  return {};
}

// Runs the insertion once for the whole suite, as decoding and compressing the volumes again for
// every test would be repeated work. The tests share the result and read it without changing it,
// so their order does not matter.
class PeiVolumeInsertionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    original_ = new Bytes(ReadWholeBytes(VOREL_OVMF_CODE));
    // The order counts: fileOffsets runs parallel to this list. The tests rely on the module being
    // first and the board's PEIM last, when they look for the end of the inserted bytes or take
    // the module's file for the refusals.
    files_ = new std::vector<ffs::InsertedFile>{
        {kModuleImageName, ReadWholeBytes(FirmwareFilePath(kModuleImageName))},
        {kBoardPeimName, ReadWholeBytes(FirmwareFilePath(kBoardPeimName))}};
    inserted_ = new ffs::PeiVolumeInsertion(ffs::InsertIntoPeiVolume(*original_, *files_));
  }
  static void TearDownTestSuite() {
    delete inserted_;
    delete files_;
    delete original_;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps GoogleTest from running the test body, which would otherwise
    // index into an empty image.
    ASSERT_FALSE(original_->empty()) << VOREL_OVMF_CODE << " is missing (Debian's ovmf-ia32)";
  }

  static Bytes* original_;
  static std::vector<ffs::InsertedFile>* files_;
  static ffs::PeiVolumeInsertion* inserted_;
};

Bytes* PeiVolumeInsertionTest::original_ = nullptr;
std::vector<ffs::InsertedFile>* PeiVolumeInsertionTest::files_ = nullptr;
ffs::PeiVolumeInsertion* PeiVolumeInsertionTest::inserted_ = nullptr;

TEST_F(PeiVolumeInsertionTest, BothFilesLieInTheFreeSpaceOfThePeiVolumeAsTheyWereWritten) {
  const ffs::LzmaAloneStream before = DecodedVolumes(*original_);
  const ffs::LzmaAloneStream after = DecodedVolumes(inserted_->flash);
  EXPECT_EQ(after.properties, before.properties) << "compressed again with the same properties";
  // This has to be fatal: the comparisons below use offsets from one stream in the other, which is
  // meaningful just when both have the same length.
  ASSERT_EQ(after.data.size(), before.data.size()) << "the volumes keep their size; the files use free space";

  const auto volume = PeiVolume(after.data);
  const auto volumeBefore = PeiVolume(before.data);
  const std::size_t freeBefore = ffs::FreeSpaceOffset(volumeBefore);
  ASSERT_EQ(inserted_->fileOffsets.size(), 2u);
  // The offsets are relative to the PEI volume, not to the decoded stream or the flash image. The
  // first file must begin exactly where the free space began before the insertion, without a gap.
  EXPECT_EQ(inserted_->fileOffsets[0], freeBefore);
  // The 16-bit sum covers the header including its checksum field, so a correct header adds up to
  // zero.
  EXPECT_EQ(pi::Sum16(volume.first(ffs::CheckedVolumeHeader(volume).headerLength)), 0);
  for (std::size_t index = 0; index < files_->size(); index++) {
    SCOPED_TRACE((*files_)[index].name);
    const Bytes& bytes = (*files_)[index].bytes;
    const std::size_t at = inserted_->fileOffsets[index];
    EXPECT_EQ(at % pi::kFileAlignment, 0u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), volume.begin() + static_cast<std::ptrdiff_t>(at)));
  }
  // Up to the free space, and past the files, the volumes are as they were.
  EXPECT_TRUE(std::equal(before.data.begin(), before.data.begin() + (volumeBefore.data() - before.data.data()) + freeBefore,
                         after.data.begin()));
  // Turns a volume offset into a stream offset: the volume's start within the stream, plus the
  // second file's offset in the volume, plus its size. The second file is the last one inserted,
  // so from here on both streams must agree.
  const std::size_t filesEnd = (volume.data() - after.data.data()) + inserted_->fileOffsets[1] + (*files_)[1].bytes.size();
  EXPECT_TRUE(std::equal(after.data.begin() + static_cast<std::ptrdiff_t>(filesEnd), after.data.end(),
                         before.data.begin() + static_cast<std::ptrdiff_t>(filesEnd)));
  const std::vector<ffs::FileAt> files = ffs::FilesOf(volume);
  // Guards the index below, since size() - 2 is unsigned and would wrap around with fewer than two
  // files.
  ASSERT_GE(files.size(), 2u);
  // The files are listed in volume order, so the module comes second to last and the board's PEIM
  // after it.
  EXPECT_EQ(pi::FormatGuid(files[files.size() - 2].header.name), "411BD764-4067-1332-7BF0-9C8800225A3D");
}

TEST_F(PeiVolumeInsertionTest, TheCompressedSectionAndItsFileAreResizedAndSealedAndNothingElseChanges) {
  const Bytes& flash = inserted_->flash;
  ASSERT_EQ(flash.size(), original_->size());
  pi::FileHeader file;
  std::memcpy(&file, flash.data() + kCompressedFileOffset, sizeof file);
  pi::GuidDefinedSectionHeader section;
  std::memcpy(&section, flash.data() + kSectionOffset, sizeof section);
  const std::uint32_t sectionSize = pi::ReadSize24(section.common.size);
  // The size field must count the headers up to dataOffset and the new compressed stream, with no
  // padding included.
  EXPECT_EQ(sectionSize, section.dataOffset + inserted_->compressedAfter);
  // This section is the file's sole content, so the file's size is its header plus the section.
  // Both size fields have to follow the new stream length together.
  EXPECT_EQ(pi::ReadSize24(file.size), sizeof file + sectionSize);
  EXPECT_EQ(pi::FileHeaderSum(file), 0) << "header checksum";
  // With the fixed value the file carries no checksum over its data, so new compressed bytes leave
  // this field as it is, while the changed size does require a new header checksum.
  EXPECT_EQ(file.dataChecksum, pi::kFixedDataChecksum);
  EXPECT_EQ(file.state, pi::kFileStateValidErased1);

  const std::size_t newEnd = kCompressedFileOffset + pi::ReadSize24(file.size);
  pi::FileHeader oldFile;
  std::memcpy(&oldFile, original_->data() + kCompressedFileOffset, sizeof oldFile);
  const std::size_t oldEnd = kCompressedFileOffset + pi::ReadSize24(oldFile.size);
  EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + kCompressedFileOffset, original_->begin()))
      << "the volume header before the file";
  // Beyond the later of the two ends nothing may differ. If the old file ended at 0x5000 and the
  // new one at 0x4F00, the comparison starts at 0x5000 and the 0x100 bytes between must be erased.
  // If the new file is the longer one, the erased range below is empty and its check holds
  // trivially.
  const std::size_t untouched = std::max(newEnd, oldEnd);
  EXPECT_TRUE(std::equal(flash.begin() + static_cast<std::ptrdiff_t>(untouched), flash.end(),
                         original_->begin() + static_cast<std::ptrdiff_t>(untouched)));
  EXPECT_TRUE(std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(newEnd),
                          flash.begin() + static_cast<std::ptrdiff_t>(untouched),
                          [](std::uint8_t byte) { return byte == pi::kErasedByte; }))
      << "free space again where the old stream was longer";
}

TEST_F(PeiVolumeInsertionTest, UefiExtractShowsBothFilesInThePeiVolumeAndNoProblem) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "vorel-pei-volume-insertion";
  // A report left by an earlier run must not be taken for the one this run produces.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    // The inner block closes the stream, so the image is completely on disk before UEFIExtract
    // opens it.
    std::ofstream out(folder / "Patched.fd", std::ios::binary);
    out.write(reinterpret_cast<const char*>(inserted_->flash.data()), static_cast<std::streamsize>(inserted_->flash.size()));
  }
  // The tool writes its report beside its input, hence the change of folder. Standard output and
  // error both go to messages.txt, so a complaint on either is seen.
  const std::string command = "cd '" + folder.string() + "' && '" + VOREL_UEFIEXTRACT + "' Patched.fd report > messages.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(ReadWholeText(folder / "messages.txt"), "") << "UEFIExtract reports no problem";

  const std::string report = ReadWholeText(folder / "Patched.fd.report.txt");
  // The two files follow the volume's own files, in the PEI volume (six dashes
  // deep: image volume, file, compressed section, volume section, volume, file),
  // each with its sections, and free space after them.
  const std::regex inPeiVolume(
      R"(\| ------ 411BD764-4067-1332-7BF0-9C8800225A3D \| VorelEventWorkerPei\n)"
      R"((.*------- (PEI dependency|TE image|UI|Version) section\n){4})"
      R"(.*\| ------ A25F773E-0057-42EC-AFDA-81825913762F \| VorelQemuBoardPeim\n)"
      R"((.*------- (PEI dependency|TE image|UI|Version) section\n){4})"
      R"( Free space .*------ Volume free space\n)");
  // The four sections of each file may come in whatever order the report gives them. On failure
  // the start of the report is printed, cut to 12000 characters.
  EXPECT_TRUE(std::regex_search(report, inPeiVolume)) << report.substr(0, 12000);
}

// The module's image in the layout of a TE image made by dropping the PE32
// headers alone, in an otherwise well-made file.
Bytes OldLayoutFile() {
  // The terse image serves just for its header. Behind it goes the PE32 file from strippedSize on,
  // whose section table and data keep their old spacing. Take 0x200 stripped bytes, code at PE32
  // file offset 0x400 and a base of code of 0x1000: the code lands at 0x400 - 0x200 + 0x28 =
  // 0x228, below the header end of 0xE28 that a loader computes.
  const Bytes pe = ReadWholeBytes(ImagePath(kModuleImageName));
  const Bytes te = ffs::MakeTerseImage(pe);
  const auto header = emulator::ReadAt<pi::TeHeader>(te, 0);
  Bytes stripped(te.begin(), te.begin() + sizeof header);
  stripped.insert(stripped.end(), pe.begin() + header.strippedSize, pe.end());
  ffs::FirmwareFile file;
  file.name = *pi::ParseGuid("411BD764-4067-1332-7BF0-9C8800225A3D");
  file.type = pi::kFileTypePeim;
  // The dependency and the file around the image are written the regular way, so that the image's
  // layout is what gets the file refused.
  file.sections = {ffs::DependencySection(ffs::DependsOnNothing{}), {pi::kSectionTe, stripped}};
  return ffs::WriteFirmwareFile(file);
}

TEST_F(PeiVolumeInsertionTest, WhatAFoundationWouldRefuseOrCouldNotHoldIsRefusedWithAMessage) {
  struct Case {
    const char* name;
    Bytes flash;
    std::vector<ffs::InsertedFile> files;
    const char* message;
  };
  const Bytes moduleFile = (*files_)[0].bytes;
  const std::vector<Case> cases = {
      {"a TE image of the old layout", *original_, {{"Old.ffs", OldLayoutFile()}}, "Old.ffs is refused: TE section layout"},
      {"a file already in the volume", inserted_->flash, {{"Again.ffs", moduleFile}}, "a file the PEI volume already holds"},
      {"the same file twice", *original_, {{"One.ffs", moduleFile}, {"Two.ffs", moduleFile}},
       "Two.ffs is named 411BD764-4067-1332-7BF0-9C8800225A3D"},
      {"a volume without a compressed section", ReadWholeBytes(ImageDirectory() / "VorelEventWorkerPei.fv"),
       {{"M.ffs", moduleFile}}, "no volume-image file with an LZMA-compressed section"},
      {"an image cut short", Bytes(original_->begin(), original_->begin() + 0x1000), {{"M.ffs", moduleFile}},
       "does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The failure inside is non-fatal, so the remaining cases still run. An exception of another
    // type is not caught here and fails the test.
    try {
      ffs::InsertIntoPeiVolume(c.flash, c.files);
      ADD_FAILURE() << "inserted without an error";
    } catch (const ffs::FirmwareWriteError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(PeiVolumeInsertionProgramTest, TheProgramRefusesAnOldLayoutWithAMessageAndWritesNothing) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "vorel-ffs-insert-old-layout";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const Bytes old = OldLayoutFile();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it.
  std::ofstream(folder / "Old.ffs", std::ios::binary).write(reinterpret_cast<const char*>(old.data()),
                                                            static_cast<std::streamsize>(old.size()));
  const std::string command = std::string("'") + VOREL_FFS_PROGRAM + "' insert --flash '" + VOREL_OVMF_CODE +
                              "' --file '" + (folder / "Old.ffs").string() + "' --out '" +
                              (folder / "Out.fd").string() + "' > '" + (folder / "messages.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code, so it must be taken apart first. Exit
  // code 1 then tells a reported refusal from a crash, which a shell would pass on as 128 plus the
  // signal number, such as 134 for an abort.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadWholeText(folder / "messages.txt").find("is refused: TE section layout: section .text data at file offset"),
            std::string::npos)
      << ReadWholeText(folder / "messages.txt");
  // A refused insertion must not leave an output file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(folder / "Out.fd"));
}

}  // namespace
}  // namespace vorel::test
