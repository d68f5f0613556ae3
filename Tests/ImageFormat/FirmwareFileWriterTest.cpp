// The PI structures vorel-ffs writes, checked byte for byte against the rules a
// reader applies (checksums, state, sizes, section boundaries, dependency
// opcodes, the volume header and its block map, pad files), and read back by
// the emulator's firmware-file reader, which must refuse each kind of damage.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/FirmwareFile.h"
#include "Platform/ImageFormat/ImageBytes.h"
#include "Tests/ImageFormat/TestImageBuilder.h"
#include "Tools/vorel-ffs/FirmwareFileWriter.h"
#include "Tools/vorel-ffs/FirmwareVolumeWriter.h"
#include "Tools/vorel-ffs/TerseImage.h"
#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::ffs {
namespace {

namespace pi = emulator::pi;
using emulator::ReadAt;

// The four GUID fields are stored little-endian in memory, so this name starts with the bytes 67
// 45 23 01 in a file. Byte 3 is therefore the 0x01 that the damage table flips.
constexpr pi::Guid kName = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
constexpr pi::Guid kFirstPpi = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr pi::Guid kSecondPpi = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
// The file header takes 24 bytes. The tests below index it directly: byte 17 is the data checksum
// and byte 23 the state.
constexpr std::size_t kHeader = sizeof(pi::FileHeader);

// Copies the GUID's in-memory layout, which is also how a dependency expression carries it after a
// push opcode.
Bytes GuidBytes(const pi::Guid& guid) {
  Bytes bytes(sizeof guid);
  std::memcpy(bytes.data(), &guid, sizeof guid);
  return bytes;
}

// A PEIM file holding a TE image of a small test image, its name and version.
FirmwareFile TestPeim() {
  // The linked address in the code is the preferred base 0x400000 plus RVA 0x2000, where .data
  // lands. Its operand starts one byte after the opcode, which is why 0x1001 is the relocated RVA.
  test::TestImage image;
  image.sections.push_back({".text", {0xB8, 0x00, 0x20, 0x40, 0x00, 0xC3}, false, true});  // mov eax, 0x402000; ret
  image.sections.push_back({".data", {1, 2, 3, 4}, true, false});
  image.relocatedRvas = {0x1001};
  FirmwareFile file;
  file.name = kName;
  file.type = pi::kFileTypePeim;
  // 16 shows up in two encodings: as 1 in the file's own attributes and as 4, its power of two, in
  // the volume header.
  file.dataAlignment = 16;
  // The order matters to the tests: section 0 is the dependency and section 1 the TE image, which
  // they reach by index and at a fixed offset.
  file.sections = {DependencySection(std::vector{kFirstPpi}), {pi::kSectionTe, MakeTerseImage(image.Build())},
                   UserInterfaceSection("Peim"), VersionSection(7, "2.1")};
  return file;
}

TEST(FirmwareFileWriterTest, DependencyExpressionsAreTheOpcodesOfTheirKind) {
  // No dependency is still an expression, one that is true at once, and not an empty body.
  EXPECT_EQ(DependencyExpression(DependsOnNothing{}), (Bytes{pi::kDependencyTrue, pi::kDependencyEnd}));

  // One GUID gives 1 + 16 + 1 = 18 bytes, the body size that the section layout test below counts
  // on.
  Bytes one{pi::kDependencyPush};
  const Bytes first = GuidBytes(kFirstPpi);
  one.insert(one.end(), first.begin(), first.end());
  one.push_back(pi::kDependencyEnd);
  EXPECT_EQ(DependencyExpression(std::vector{kFirstPpi}), one);

  // Two GUIDs are written in postfix order: both are pushed, then a single AND joins them before
  // the end opcode, 36 bytes in all.
  Bytes both{pi::kDependencyPush};
  both.insert(both.end(), first.begin(), first.end());
  both.push_back(pi::kDependencyPush);
  const Bytes second = GuidBytes(kSecondPpi);
  both.insert(both.end(), second.begin(), second.end());
  both.push_back(pi::kDependencyAnd);
  both.push_back(pi::kDependencyEnd);
  EXPECT_EQ(DependencyExpression(std::vector{kFirstPpi, kSecondPpi}), both);

  // An empty list is refused and not read as "no dependency"; that has to be said with
  // DependsOnNothing.
  EXPECT_THROW(DependencyExpression(std::vector<pi::Guid>{}), FirmwareWriteError);
}

TEST(FirmwareFileWriterTest, NamesAndVersionsAreZeroTerminatedUcs2) {
  // The size counts the 4-byte section header: 4 + 3 characters of 2 bytes, terminator included,
  // makes 10, stored as a 24-bit little-endian number.
  EXPECT_EQ(WriteSection(UserInterfaceSection("Ab")), (Bytes{10, 0, 0, pi::kSectionUserInterface, 'A', 0, 'b', 0, 0, 0}));
  // The build number comes before the text, low byte first, so 0x0102 is written as 02 01. 4 + 2 +
  // 4 bytes again make 10.
  EXPECT_EQ(WriteSection(VersionSection(0x0102, "1")),
            (Bytes{10, 0, 0, pi::kSectionVersion, 0x02, 0x01, '1', 0, 0, 0}));
  EXPECT_THROW(UserInterfaceSection(""), FirmwareWriteError);
  // Text outside ASCII, here an accented letter in UTF-8, is refused and not converted.
  EXPECT_THROW(UserInterfaceSection("Caf\xC3\xA9"), FirmwareWriteError);
  // The size field must also count the section's header, so a body that already has the largest
  // 24-bit size cannot be written.
  EXPECT_THROW(WriteSection({pi::kSectionPe32, Bytes(pi::kMaximumSize24)}), FirmwareWriteError);
}

TEST(FirmwareFileWriterTest, TheFileHasBothChecksumsItsStateSizeAndAlignedSections) {
  const Bytes file = WriteFirmwareFile(TestPeim());
  const auto header = ReadAt<pi::FileHeader>(file, 0);
  EXPECT_EQ(header.name, kName);
  EXPECT_EQ(header.type, pi::kFileTypePeim);
  // Data alignment is a code, not a byte count: 16 bytes is code 1, shifted to its place beside
  // the checksum flag.
  EXPECT_EQ(header.attributes, pi::kFileAttributeChecksum | (1 << pi::kFileAttributeDataAlignmentShift));
  EXPECT_EQ(pi::ReadSize24(header.size), file.size());
  // With erased bits being ones, a state is set by clearing its bit. Clearing the three lowest
  // bits of 0xFF leaves 0xF8.
  EXPECT_EQ(header.state, 0xF8) << "header construction, header valid and data valid, erased to ones";

  // The header checksum is taken with the state and the data checksum counted as zero, so a later
  // change of state does not break it. The copy has both cleared before it is summed, and the sum
  // must then be 0 modulo 256.
  pi::FileHeader summed = header;
  summed.state = 0;
  summed.dataChecksum = 0;
  EXPECT_EQ(pi::Sum8(std::span(reinterpret_cast<const std::uint8_t*>(&summed), kHeader)), 0);
  // The data checksum is the value that brings the sum of everything after the header to 0 modulo
  // 256. The cast drops the carry, as the addition is done in int.
  EXPECT_EQ(static_cast<std::uint8_t>(pi::Sum8(std::span(file).subspan(kHeader)) + header.dataChecksum), 0);

  // The dependency section (4 + 18 bytes) is followed by two bytes of padding.
  EXPECT_EQ(pi::ReadSize24(ReadAt<pi::SectionHeader>(file, kHeader).size), 22u);
  // The padding is zero, so it adds nothing to the data checksum.
  EXPECT_EQ(ReadAt<std::uint16_t>(file, kHeader + 22), 0);
  // 22 rounded up to the section alignment of 4 is 24, where the next section header begins.
  EXPECT_EQ(ReadAt<pi::SectionHeader>(file, kHeader + 24).type, pi::kSectionTe);

  const emulator::FirmwareFile read = emulator::FirmwareFile::Parse("Test.ffs", file);
  ASSERT_EQ(read.Sections().size(), 4u);
  const std::uint8_t types[] = {pi::kSectionPeiDependency, pi::kSectionTe, pi::kSectionUserInterface, pi::kSectionVersion};
  for (std::size_t index = 0; index < 4; index++) {
    EXPECT_EQ(read.Sections()[index].type, types[index]);
    EXPECT_EQ(read.Sections()[index].offset % pi::kSectionAlignment, 0u);
    // The expected bodies come from a second call of TestPeim, so the builder has to give the same
    // bytes each time.
    EXPECT_EQ(read.Sections()[index].body, TestPeim().sections[index].body);
  }
  EXPECT_EQ(read.Image("Test.efi").Form(), emulator::ImageForm::kTe);
}

TEST(FirmwareFileWriterTest, TheReaderRefusesEveryKindOfDamage) {
  // The TE section's offset in the file: the dependency section before it takes 22 bytes and 2 of
  // padding. A change to the dependency in TestPeim moves it, and the edits below would then hit
  // other bytes.
  const std::size_t teSection = kHeader + 24;
  struct Damage {
    const char* name;
    std::function<void(Bytes&)> change;
    // The expected start of the field the error names; the reader may add more after it, such as
    // an offset.
    const char* field;
  };
  // Each entry damages one thing, and the reader must name that thing and not a check that fails
  // earlier. State edits need no repair because the state is left out of the header checksum. 0xFE
  // has only the construction bit cleared, 0xE8 is the valid 0xF8 with one more bit cleared, and
  // 0x07 is the valid state inverted. Edits in the section data correct byte 17 by the opposite
  // amount, or the data checksum would be refused first.
  const std::vector<Damage> damages = {
      {"shorter than a header", [](Bytes& file) { file.resize(kHeader - 1); }, "file header"},
      {"a name byte changed", [](Bytes& file) { file[3] ^= 1; }, "header checksum"},
      {"header still under construction", [](Bytes& file) { file[23] = 0xFE; }, "state"},
      {"marked deleted", [](Bytes& file) { file[23] = 0xE8; }, "state"},
      {"state of an erase-polarity-0 volume", [](Bytes& file) { file[23] = 0x07; }, "state"},
      {"a data byte changed", [](Bytes& file) { file.back() ^= 0x40; }, "data checksum"},
      {"truncated", [](Bytes& file) { file.pop_back(); }, "size"},
      {"a section running past the file",
       [=](Bytes& file) {
         // The top byte of the 24-bit section size, which is 0 for so small an image. Raising it
         // to 0x7F adds more than 8 million bytes to the size and 0x7F to the data sum, so the
         // checksum drops by 0x7F.
         file[teSection + 2] = 0x7F;
         file[17] = static_cast<std::uint8_t>(file[17] - 0x7F);  // keep the data checksum right
       },
       "section at"},
      {"no image section",
       [=](Bytes& file) {
         // Turning the only image section into a second version section leaves a well-formed file
         // in which no image can be found. The checksum takes up the difference between the two
         // type values.
         file[teSection + 3] = pi::kSectionVersion;
         file[17] = static_cast<std::uint8_t>(file[17] + pi::kSectionTe - pi::kSectionVersion);
       },
       "image section"},
      {"a TE section holding a PE32 image",
       [=](Bytes& file) {
         // The first letter of the TE signature "VZ" becomes the "MZ" of a DOS header. The sum
         // falls by 'V' - 'M' = 9, so the checksum rises by 9.
         file[teSection + 4] = 'M';
         file[17] = static_cast<std::uint8_t>(file[17] + 'V' - 'M');
       },
       "TE section"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    // Every case starts from a newly written file, so no damage carries over into the next.
    Bytes file = WriteFirmwareFile(TestPeim());
    damage.change(file);
    try {
      // Both calls are inside the try, since a refusal may come from parsing the file or from
      // taking the image out of it.
      emulator::FirmwareFile::Parse("Test.ffs", file).Image("Test.efi");
      ADD_FAILURE() << "read without an error";
    } catch (const emulator::ImageLoadError& error) {
      // The error names the firmware file, not the image name passed to Image().
      EXPECT_EQ(error.Image(), "Test.ffs");
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      EXPECT_EQ(error.Field().rfind(damage.field, 0), 0u) << error.what();
    }
  }
}

TEST(FirmwareFileWriterTest, TwoImageSectionsAreRefused) {
  FirmwareFile twice = TestPeim();
  // Section 1 is the TE image. With two of them the reader must refuse and not take the first.
  twice.sections.push_back(twice.sections[1]);
  EXPECT_THROW(emulator::FirmwareFile::Parse("Test.ffs", WriteFirmwareFile(twice)).Image("Test.efi"),
               emulator::ImageLoadError);
}

TEST(FirmwareFileWriterTest, TheVolumeHeaderBlockMapAndFreeSpaceAreAsReadersExpect) {
  const Bytes file = WriteFirmwareFile(TestPeim());
  // The block size of 0x200 is given here so that the rounding of the length and the block map can
  // be checked.
  const Bytes volume = WriteFirmwareVolume({file}, 0x200);
  const auto header = ReadAt<pi::VolumeHeader>(volume, 0);
  for (const std::uint8_t byte : header.zeroVector) {
    EXPECT_EQ(byte, 0);
  }
  EXPECT_EQ(header.fileSystemGuid, pi::kFirmwareFileSystem2Guid);
  // The characters "_FVH" read as a little-endian number.
  EXPECT_EQ(header.signature, 0x4856465Fu);
  EXPECT_EQ(header.revision, 2);
  // 56 bytes of fixed header and two block map entries of 8 bytes, the second being the
  // terminator, make 0x48.
  EXPECT_EQ(header.headerLength, 0x48);
  EXPECT_EQ(header.extendedHeaderOffset, 0);
  EXPECT_NE(header.attributes & pi::kVolumeErasePolarity, 0u);
  // The shift is done before the mask, so this takes out a five-bit field holding a power of two:
  // 1 << 4 = 16.
  EXPECT_EQ(header.attributes >> pi::kVolumeAlignmentShift & 0x1F, 4u) << "the file's 16-byte alignment";
  // The 16-bit sum runs over the whole header length, block map included, so any change to the map
  // also needs a new checksum.
  EXPECT_EQ(pi::Sum16(std::span(volume).first(header.headerLength)), 0);
  EXPECT_EQ(header.volumeLength, volume.size());
  EXPECT_EQ(volume.size() % 0x200, 0u);
  const auto blocks = ReadAt<pi::BlockMapEntry>(volume, sizeof header);
  EXPECT_EQ(blocks.blockLength, 0x200u);
  // Widened to 64 bits before multiplying, because the length it is compared with may exceed 32
  // bits.
  EXPECT_EQ(std::uint64_t{blocks.blockCount} * blocks.blockLength, volume.size());
  const auto end = ReadAt<pi::BlockMapEntry>(volume, sizeof header + sizeof blocks);
  // An entry with both values zero ends the block map.
  EXPECT_EQ(end.blockCount | end.blockLength, 0u);

  // No pad file is needed: the file starts at 0x48, so its data starts at 0x60, already a multiple
  // of 16.
  EXPECT_TRUE(std::equal(file.begin(), file.end(), volume.begin() + 0x48)) << "the file right after the header";
  // Free space must look erased, which is all ones under this volume's erase polarity.
  EXPECT_TRUE(std::all_of(volume.begin() + 0x48 + file.size(), volume.end(), [](std::uint8_t byte) { return byte == 0xFF; }));
}

// A pad file (type 0xF0, no data checksum, erased data) goes wherever the next
// file's data would miss its alignment, and never a pad file shorter than its header.
TEST(FirmwareFileWriterTest, PadFilesBringEachFileDataToItsAlignment) {
  struct Case {
    const char* name;
    std::uint32_t firstAlignment;  // of a 24-byte file with no sections, if any
    std::uint32_t alignment;
    std::size_t padAt;
    std::size_t padSize;  // 0: no pad file
  };
  // What has to be aligned is the data, 0x18 bytes into the file. For 4096 the data goes to 0x1000
  // and the file to 0xFE8. For 128 the data would fall at 0x60, so it moves to 0x80 and the file
  // to 0x68. In the third case it would fall at 0x78, but a gap of 8 cannot hold a pad header of
  // 24 bytes, so it skips 0x80 for 0x90.
  const Case cases[] = {
      {"4 KiB alignment after the header", 0, 4096, 0x48, 0x1000 - 0x18 - 0x48},
      {"128 bytes after the header", 0, 128, 0x48, 0x20},
      {"16 bytes, a gap of 8 moves the file on", 1, 16, 0x60, 0x18},
      {"16 bytes after the header: no pad", 0, 16, 0, 0},
  };
  for (const Case& tested : cases) {
    SCOPED_TRACE(tested.name);
    FirmwareFile aligned = TestPeim();
    aligned.dataAlignment = tested.alignment;
    std::vector<Bytes> files;
    if (tested.firstAlignment != 0) {
      // A file with only a header, 24 bytes long, that pushes the next file from 0x48 to 0x60.
      files.push_back(WriteFirmwareFile({kFirstPpi, pi::kFileTypePeim, tested.firstAlignment, {}}));
    }
    files.push_back(WriteFirmwareFile(aligned));
    const Bytes volume = WriteFirmwareVolume(files);

    // A padded file begins where its pad file ends. Otherwise it follows the header and the
    // 24-byte files before it, which gives 0x48 for a single file.
    const std::size_t fileAt = tested.padSize != 0 ? tested.padAt + tested.padSize : 0x48 + 24 * files.size() - 24;
    EXPECT_EQ((fileAt + kHeader) % tested.alignment, 0u);
    EXPECT_TRUE(std::equal(files.back().begin(), files.back().end(), volume.begin() + fileAt));
    if (tested.padSize == 0) {
      continue;
    }
    const auto pad = ReadAt<pi::FileHeader>(volume, tested.padAt);
    EXPECT_EQ(pad.type, pi::kFileTypePad);
    EXPECT_EQ(pi::ReadSize24(pad.size), tested.padSize);
    EXPECT_EQ(pad.dataChecksum, pi::kFixedDataChecksum);
    EXPECT_EQ(pad.state, pi::kFileStateValidErased1);
    EXPECT_EQ(pi::FileHeaderSum(pad), 0);
    // For the smallest pad file, which is just a header, this range is empty and the check holds
    // trivially.
    EXPECT_TRUE(std::all_of(volume.begin() + tested.padAt + kHeader, volume.begin() + fileAt,
                            [](std::uint8_t byte) { return byte == 0xFF; }));
  }
}

TEST(FirmwareFileWriterTest, GuidTextRoundTripsAndAnythingElseIsRefused) {
  // Parsing takes both letter cases, while formatting gives upper case.
  const auto parsed = pi::ParseGuid("411bd764-4067-1332-7BF0-9C8800225A3D");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, (pi::Guid{0x411BD764, 0x4067, 0x1332, {0x7B, 0xF0, 0x9C, 0x88, 0x00, 0x22, 0x5A, 0x3D}}));
  EXPECT_EQ(pi::FormatGuid(*parsed), "411BD764-4067-1332-7BF0-9C8800225A3D");
  // Besides wrong lengths, a wrong separator and a digit that is not hexadecimal, the last text
  // has the right 36 characters but its first dash one place late.
  for (const char* bad : {"", "411BD764-4067-1332-7BF0-9C8800225A3", "411BD764-4067-1332-7BF0-9C8800225A3DD",
                          "411BD764+4067-1332-7BF0-9C8800225A3D", "411BD764-4067-1332-7BF0-9C8800225A3G",
                          "411BD7640-4067-1332-7BF0-9C8800225A3"}) {
    EXPECT_FALSE(pi::ParseGuid(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace vorel::ffs
