/*
 * Checks how PE32 images are parsed, relocated and mapped, mostly on small images built in memory
 * and at the end on the module image from disk. A builder function makes an image with known words
 * at known RVAs; the tests map it at two bases and compare words, or overwrite one header field
 * and expect a load error naming it. One image is also run in the emulator, to show that the
 * zero-filled part of a section can be used by code. The offsets and expected values depend on the
 * builders' section order, .text at 0x1000, .data at 0x2000 and .reloc last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/Emulator/GuestLayout.h"
#include "Platform/ImageFormat/PeImage.h"
#include "Platform/DebugInfo/SymbolTable.h"
#include "Tests/Emulator/BlobMachine.h"
#include "Tests/Support/SystemImages.h"
#include "Tests/ImageFormat/TestImageBuilder.h"

namespace vorel::test {
namespace {

using emulator::ImageLoadError;
using emulator::PeImage;

// RVA of the second section: each section of these small images starts on its own page, after the
// page of the headers.
constexpr std::uint32_t kDataRva = 0x2000;
// The .reloc header comes after those of .text and .data, so this holds only for images with
// exactly two sections of their own. Its field at +20 is the file offset of the relocation data.
constexpr std::uint32_t kRelocationSectionHeader = TestImageOffsets::kSectionTable + 2 * TestImageOffsets::kSectionHeaderSize;

// mov eax, [data]; ret -- and in the data, a pointer to the code.
TestImage CodeAndData() {
  TestImage image;
  // The operand is the linked address 0x00402000, the preferred base plus kDataRva.
  image.sections.push_back({".text", {0xA1, 0x00, 0x20, 0x40, 0x00, 0xC3}, false, true});
  // Two little-endian words: 0x00401000, which points to the code and is relocated, and
  // 0x12345678, which is not and must survive a move unchanged.
  image.sections.push_back({".data", {0x00, 0x10, 0x40, 0x00, 0x78, 0x56, 0x34, 0x12}, true, false});
  // The first RVA skips the one-byte opcode to reach the operand of the mov.
  image.relocatedRvas = {0x1001, kDataRva};
  return image;
}

TEST(PeImageTest, MapsSectionsAndAdjustsExactlyTheRelocatedWords) {
  const PeImage image = PeImage::Parse("Test.efi", CodeAndData().Build());
  // The builder adds .reloc as the third section.
  ASSERT_EQ(image.Sections().size(), 3u);
  EXPECT_EQ(image.Sections()[0].name, ".text");
  EXPECT_TRUE(image.Sections()[0].executable);
  EXPECT_FALSE(image.Sections()[0].writable);
  EXPECT_TRUE(image.Sections()[1].writable);
  EXPECT_EQ(image.RelocatedWords(), (std::vector<std::uint32_t>{0x1001, kDataRva}));

  const std::vector<std::uint8_t> atPreferred = image.MapAt(kTestImagePreferredBase);
  const std::vector<std::uint8_t> moved = image.MapAt(0x00300000);
  // One page each for the headers, .text, .data and .reloc.
  ASSERT_EQ(atPreferred.size(), 0x4000u);
  EXPECT_EQ(Peek32(atPreferred, 0x1001), 0x00402000u);
  // Moving from 0x00400000 to 0x00300000 takes 0x00100000 off each relocated word: 0x00402000
  // becomes 0x00302000.
  EXPECT_EQ(Peek32(moved, 0x1001), 0x00302000u);
  EXPECT_EQ(Peek32(moved, kDataRva), 0x00301000u);
  EXPECT_EQ(Peek32(moved, kDataRva + 4), 0x12345678u) << "a word without a relocation stays as linked";

  // Counting every differing byte over the whole image also catches a change outside the two
  // relocated words.
  std::size_t differing = 0;
  for (std::size_t index = 0; index < moved.size(); index++) {
    differing += moved[index] != atPreferred[index];
  }
  EXPECT_EQ(differing, 2u) << "only the third byte of each relocated word changes (0x40 -> 0x30)";
}

// One way to spoil a valid image: the edit is made on the built file's bytes, and the field is
// text that must occur in the field the error names.
struct Corruption {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> change;
  const char* field;
};

TEST(PeImageTest, EveryCorruptHeaderFieldIsALoadErrorNamingImageAndField) {
  const std::uint32_t textHeader = TestImageOffsets::kSectionTable;
  // In a PE32 optional header the data directories start at 96 and take 8 bytes each; the base
  // relocations are number 5. The entry's size is at +4.
  const std::uint32_t relocationDirectory = TestImageOffsets::kOptionalHeader + 96 + 5 * 8;
  // Each edit passes the checks made before the one it aims at, so the named field shows which
  // check caught it. An offset of 0xFFFFFFF0 would wrap around in 32-bit arithmetic once a header
  // size is added. Within a section header, +8 is the virtual size, +12 the virtual address and
  // +20 the raw data offset. A relocation block starts with its page, then its size at +4 and its
  // entries from +8. Page 0x4000 is just past the image, and the entry 0xA001 has type 10 in its
  // top four bits.
  const std::vector<Corruption> corruptions = {
      {"empty file", [](auto& file) { file.clear(); }, "DOS header"},
      {"truncated inside the DOS header", [](auto& file) { file.resize(40); }, "DOS header"},
      {"bad DOS magic", [](auto& file) { Poke16(file, 0, 0x5A4D ^ 0x0101); }, "DOS header magic"},
      {"PE header offset past the file", [](auto& file) { Poke32(file, 0x3C, 0x00100000); }, "PE header offset"},
      {"PE header offset near 4 GiB", [](auto& file) { Poke32(file, 0x3C, 0xFFFFFFF0); }, "PE header offset"},
      {"bad PE signature", [](auto& file) { Poke32(file, TestImageOffsets::kPeHeader, 0x00004551); }, "PE signature"},
      {"not i386", [](auto& file) { Poke16(file, TestImageOffsets::kPeHeader + 4, 0x8664); }, "machine"},
      {"PE32+ optional header", [](auto& file) { Poke16(file, TestImageOffsets::kOptionalHeader, 0x020B); },
       "optional header magic"},
      {"section alignment below a page", [](auto& file) { Poke32(file, TestImageOffsets::kOptionalHeader + 32, 0x200); },
       "section alignment"},
      {"size of image zero", [](auto& file) { Poke32(file, TestImageOffsets::kOptionalHeader + 56, 0); }, "size of image"},
      {"headers larger than the image", [](auto& file) { Poke32(file, TestImageOffsets::kOptionalHeader + 60, 0x5000); },
       "size of headers"},
      {"too many data directories", [](auto& file) { Poke32(file, TestImageOffsets::kOptionalHeader + 92, 17); },
       "number of data directories"},
      {"section table past the file", [](auto& file) { Poke16(file, TestImageOffsets::kPeHeader + 6, 0x4000); },
       "section table"},
      {"section raw data past the file", [=](auto& file) { Poke32(file, textHeader + 20, 0x00100000); },
       "section 0 (.text) raw data"},
      {"file truncated inside a section", [](auto& file) { file.resize(file.size() - 0x100); }, "raw data"},
      {"section beyond the size of image", [=](auto& file) { Poke32(file, textHeader + 8, 0x00010000); },
       "section 0 (.text) virtual size"},
      {"section overlapping the headers", [=](auto& file) { Poke32(file, textHeader + 12, 0); },
       "section 0 (.text) virtual address"},
      {"entry point in data", [](auto& file) { Poke32(file, TestImageOffsets::kOptionalHeader + 16, kDataRva); },
       "entry point"},
      {"relocation directory past the image", [=](auto& file) { Poke32(file, relocationDirectory + 4, 0x00100000); },
       "base relocation directory"},
      {"relocation block of size zero", [](auto& file) { Poke32(file, Peek32(file, kRelocationSectionHeader + 20) + 4, 0); },
       "base relocation block"},
      {"relocation block larger than the directory",
       [](auto& file) { Poke32(file, Peek32(file, kRelocationSectionHeader + 20) + 4, 0x100); }, "base relocation block"},
      {"relocation target outside the image",
       [](auto& file) { Poke32(file, Peek32(file, kRelocationSectionHeader + 20), 0x00004000); }, "base relocation at"},
      {"unsupported relocation type",
       [](auto& file) { Poke16(file, Peek32(file, kRelocationSectionHeader + 20) + 8, 0xA001); }, "base relocation at"},
  };
  for (const Corruption& corruption : corruptions) {
    SCOPED_TRACE(corruption.name);
    // Built anew for each case, because the edits change the bytes in place.
    std::vector<std::uint8_t> file = CodeAndData().Build();
    corruption.change(file);
    try {
      PeImage::Parse("Test.efi", file);
      ADD_FAILURE() << "parsed without an error";
    } catch (const ImageLoadError& error) {
      EXPECT_EQ(error.Image(), "Test.efi");
      // The text may stand anywhere in the field, so "raw data" also matches a field that starts
      // with a section's number and name.
      EXPECT_NE(error.Field().find(corruption.field), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("Test.efi"), std::string::npos);
    }
  }
}

TEST(PeImageTest, RelocationTargetAtTheLastWordOfTheImageIsAcceptedAndOneBytePastIsNot) {
  // Three sections and .reloc make an image of 0x4000 bytes.
  TestImage image = CodeAndData();
  // The word at 0x3FFC ends at 0x4000, exactly the end of the image. From 0x3FFD it would end at
  // 0x4001, so the check has to count all four bytes and not just the first.
  image.relocatedRvas = {0x3FFC};
  EXPECT_NO_THROW(PeImage::Parse("Test.efi", image.Build()));
  image.relocatedRvas = {0x3FFD};
  EXPECT_THROW(PeImage::Parse("Test.efi", image.Build()), ImageLoadError);
}

// A data section whose raw part is one file-alignment unit and whose zero-initialised
// rest takes no file bytes, as a linker lays out data followed by its .bss; the
// code's raw data is padded with a byte that must not reach memory.
constexpr std::uint32_t kZeroFilledRawSize = kTestImageFileAlignment;
// One full page, of which the file supplies only the first part.
constexpr std::uint32_t kZeroFilledVirtualSize = 0x1000;
// RVA 0x21FE: its relocation can only be right if the zero fill is in place before the word is
// read and adjusted.
constexpr std::uint32_t kStraddlingWord = kDataRva + kZeroFilledRawSize - 2;  // two bytes of file, two of zero fill
// RVA 0x2202, the first word made only of zero fill; it is not aligned because the straddling word
// already takes two of those bytes.
constexpr std::uint32_t kFirstZeroWord = kStraddlingWord + 4;
// RVA 0x2FFC, whose last byte is the last of the section.
constexpr std::uint32_t kLastZeroWord = kDataRva + kZeroFilledVirtualSize - 4;
constexpr std::uint8_t kGarbagePadding = 0xCC;

// Builds the image for the test below. The operands in its code are the linked addresses of the
// first and last zero words, 0x00402202 and 0x00402FFC, written out as bytes, so they must be
// changed together with the constants above.
TestImage ZeroFilledData() {
  TestImage image;
  // mov eax, [first zero word]; mov [last zero word], eax; ret
  image.sections.push_back({".text",
                            {0xA1, 0x02, 0x22, 0x40, 0x00, 0xA3, 0xFC, 0x2F, 0x40, 0x00, 0xC3},
                            false, true});
  // Filled with a nonzero byte, so that file data cannot be mistaken for zero fill.
  std::vector<std::uint8_t> data(kZeroFilledRawSize, 0x5A);
  data[0] = 0x00, data[1] = 0x10, data[2] = 0x40, data[3] = 0x00;  // the code's address
  // The low half of the straddling word, 0x1234; its high half comes from the zero fill.
  data[kZeroFilledRawSize - 2] = 0x34, data[kZeroFilledRawSize - 1] = 0x12;
  // The last value is how far the virtual size exceeds the raw data.
  image.sections.push_back({".data", data, true, false, kZeroFilledVirtualSize - kZeroFilledRawSize});
  // The first two are the operands of the two mov instructions, at 0x1000 and 0x1005, each one
  // byte after its opcode. The other four are data words before, across and inside the zero fill.
  image.relocatedRvas = {0x1001, 0x1006, kDataRva, kStraddlingWord, kFirstZeroWord, kLastZeroWord};
  image.symbols.push_back({"ZeroFill", 0x1000});
  image.filePadding = kGarbagePadding;
  return image;
}

TEST(PeImageTest, ZeroFilledSectionTailIsZeroAndRelocationsInAndBesideItAreApplied) {
  const PeImage image = PeImage::Parse("Test.efi", ZeroFilledData().Build());
  ASSERT_EQ(image.Sections().size(), 3u);
  // The code is 11 bytes long, and the parser cuts the raw size down to the virtual size.
  EXPECT_EQ(image.Sections()[0].rawSize, 11u) << "raw bytes past the virtual size are padding, not code";
  EXPECT_EQ(image.Sections()[1].rawSize, kZeroFilledRawSize);
  EXPECT_EQ(image.Sections()[1].virtualSize, kZeroFilledVirtualSize);

  constexpr std::uint32_t kMovedBase = 0x00300000;
  // The move is downwards, so the unsigned difference wraps to 0xFFF00000; adding it modulo 2^32
  // still gives the right addresses.
  constexpr std::uint32_t kDelta = kMovedBase - kTestImagePreferredBase;
  // At the preferred base the delta is 0, so the same expectations also cover an image that needs
  // no adjusting.
  for (const std::uint32_t base : {kTestImagePreferredBase, kMovedBase}) {
    SCOPED_TRACE("mapped at " + std::to_string(base));
    const std::uint32_t delta = base - kTestImagePreferredBase;
    const std::vector<std::uint8_t> mapped = image.MapAt(base);
    // From the end of the code at 0x100B to the start of .data.
    EXPECT_TRUE(std::all_of(mapped.begin() + 0x1000 + 11, mapped.begin() + kDataRva,
                            [](std::uint8_t byte) { return byte == 0; }))
        << "the code's file padding reached memory";
    EXPECT_EQ(Peek32(mapped, kDataRva), base + 0x1000);
    // At the moved base this is 0xFFF01234, so the adjustment has to be written into the two
    // zero-fill bytes as well.
    EXPECT_EQ(Peek32(mapped, kStraddlingWord), 0x00001234u + delta);
    // A zero word with a relocation ends up holding the delta itself.
    EXPECT_EQ(Peek32(mapped, kFirstZeroWord), delta);
    EXPECT_EQ(Peek32(mapped, kLastZeroWord), delta);
    std::size_t nonZero = 0;
    // Covers what lies strictly between the first and last zero words, both of which hold the
    // delta.
    for (std::uint32_t rva = kFirstZeroWord + 4; rva < kLastZeroWord; rva++) {
      nonZero += mapped[rva] != 0;
    }
    EXPECT_EQ(nonZero, 0u) << "the zero fill between the relocated words";
  }

  // Run at the moved base: the code reads a relocated word of the zero fill and
  // writes into the fill's last page, which is mapped writable with the section.
  BlobMachine machine;
  const emulator::LoadedImage& loaded = machine.cpu.LoadImage(
      image, emulator::SymbolTable::ParseLinkMap(ZeroFilledData().LinkMap(), "Test.map"), kBlobBase);
  // The expected result below is worked out from kMovedBase, so it is right only if the machine
  // loads the image at that address.
  ASSERT_EQ(kBlobBase, kMovedBase);
  const emulator::CallResult result = machine.cpu.Call(loaded.entry, {}, kBlobBudget);
  // Must be an ASSERT, since the value is dereferenced next and exists only when the call
  // returned.
  ASSERT_TRUE(result.Returned()) << (result.fault ? result.fault->Describe() : "");
  // The code returns what it loaded from the first zero word, which is the delta after relocation.
  EXPECT_EQ(*result.value, kDelta);
  const std::vector<std::uint8_t> written = machine.cpu.Engine().Read(kBlobBase + kLastZeroWord, 4);
  EXPECT_EQ(Peek32(written, 0), kDelta);
}

TEST(PeImageTest, TheModuleImageLoadsAndEveryRelocatedPointerStaysInsideIt) {
  const PeImage image = PeImage::FromFile(ImagePath(kModuleImageName));
  const auto symbols = emulator::SymbolTable::FromMapFile(MapPath(kModuleImageName));
  // The image and its link map come from separate files; equal bases and entry points show that
  // they belong to the same link.
  EXPECT_EQ(image.PreferredBase(), symbols.PreferredBase());
  EXPECT_EQ(image.PreferredBase() + image.EntryRva(), symbols.AddressOf("PeimEntryPoint"));
  // Without relocated words the loop below would check nothing and still pass.
  ASSERT_FALSE(image.RelocatedWords().empty());

  const std::vector<std::uint8_t> mapped = image.MapAt(emulator::kModuleImageBase);
  for (const std::uint32_t rva : image.RelocatedWords()) {
    const std::uint32_t target = Peek32(mapped, rva);
    EXPECT_GE(target, emulator::kModuleImageBase) << "word at RVA " << rva;
    // The upper limit is exclusive: a pointer to the first byte after the image counts as outside.
    EXPECT_LT(target, emulator::kModuleImageBase + image.SizeOfImage()) << "word at RVA " << rva;
  }
}

TEST(PeImageTest, EveryTruncationOfTheModuleImageIsALoadError) {
  std::ifstream stream(ImagePath(kModuleImageName), std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  // A file that could not be opened also reads as empty, and the loop would then pass without a
  // single check.
  ASSERT_FALSE(file.empty());
  // Steps of 13 bytes keep the test quick and, being odd, cut at both aligned and unaligned
  // places. The full length is never tried, as that image is valid.
  for (std::size_t length = 0; length < file.size(); length += 13) {
    SCOPED_TRACE("truncated to " + std::to_string(length) + " bytes");
    EXPECT_THROW(PeImage::Parse(kModuleImageName, std::vector<std::uint8_t>(file.begin(), file.begin() + length)),
                 ImageLoadError);
  }
}

}  // namespace
}  // namespace vorel::test
