// TE images: the header vorel-ffs writes, and the loader placing a TE image at
// a base other than the one it was linked for. Section data sits StrippedSize
// less 40 bytes earlier in a TE file than in its PE32 file, while the entry
// point and every relocation stay RVAs of the original image: a loader that
// forgot either adjustment would map the wrong bytes or enter at the wrong place.
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/FirmwareFileFormat.h"
#include "Platform/Emulator/GuestLayout.h"
#include "Platform/ImageFormat/ImageBytes.h"
#include "Platform/ImageFormat/PeFormat.h"
#include "Platform/ImageFormat/PeImage.h"
#include "Tests/Emulator/BlobMachine.h"
#include "Tests/Support/SystemImages.h"
#include "Tests/ImageFormat/TestImageBuilder.h"
#include "Tests/Support/WholeFile.h"
#include "Tools/vorel-ffs/TerseImage.h"
#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::test {
namespace {

namespace pi = emulator::pi;
using emulator::PeImage;

constexpr std::uint32_t kCodeRva = 0x1000;
constexpr std::uint32_t kEntryRva = 0x1010;
constexpr std::uint32_t kDataRva = 0x2000;

// At the entry, 16 bytes into the code: mov eax, [data]; add eax, [data + 4]; ret.
// The data holds the address of the code's first byte and a word without a
// relocation, so the call returns base + 0x1000 + 0x11 only where both the
// entry and the relocation were adjusted.
TestImage EntryAfterCode() {
  TestImage image;
  std::vector<std::uint8_t> code(0x10, 0xCC);
  const std::vector<std::uint8_t> entry = {0xA1, 0x00, 0x20, 0x40, 0x00, 0x03, 0x05, 0x04, 0x20, 0x40, 0x00, 0xC3};
  code.insert(code.end(), entry.begin(), entry.end());
  image.sections.push_back({".text", code, false, true});
  image.sections.push_back({".data", {0x00, 0x10, 0x40, 0x00, 0x11, 0x00, 0x00, 0x00}, true, false, 0x100});
  image.entryRva = kEntryRva;
  image.relocatedRvas = {kEntryRva + 1, kEntryRva + 7, kDataRva};
  image.symbols.push_back({"Entry", kEntryRva});
  return image;
}

TEST(TerseImageTest, TheTeHeaderCarriesWhatTheStrippedHeadersSaid) {
  const std::vector<std::uint8_t> pe = EntryAfterCode().Build();
  const std::vector<std::uint8_t> te = ffs::MakeTerseImage(pe);
  const auto header = emulator::ReadAt<pi::TeHeader>(te, 0);
  EXPECT_EQ(header.signature, 0x5A56);
  EXPECT_EQ(header.machine, 0x014C);
  EXPECT_EQ(header.numberOfSections, 3);
  EXPECT_EQ(header.strippedSize, TestImageOffsets::kSectionTable);
  EXPECT_EQ(header.addressOfEntryPoint, kEntryRva);
  EXPECT_EQ(header.imageBase, kTestImagePreferredBase);
  EXPECT_EQ(header.relocationDirectoryRva, TestImage::SectionRva(2));
  EXPECT_NE(header.relocationDirectorySize, 0u);
  // A PI loader takes the headers to end at BaseOfCode less the stripped bytes,
  // plus the TE header: the first section's data start exactly there, and each
  // section's data are the PE32 file's, trimmed to what they fill in memory.
  const std::uint32_t loaderHeaderSize = sizeof header + header.baseOfCode - header.strippedSize;
  EXPECT_EQ(header.baseOfCode, kCodeRva);
  std::uint32_t expectedOffset = loaderHeaderSize;
  for (std::uint32_t index = 0; index < header.numberOfSections; index++) {
    const std::uint32_t entry = index * TestImageOffsets::kSectionHeaderSize;
    const auto teSection = emulator::ReadAt<emulator::pe::SectionHeader>(te, sizeof header + entry);
    const auto peSection = emulator::ReadAt<emulator::pe::SectionHeader>(pe, TestImageOffsets::kSectionTable + entry);
    SCOPED_TRACE(std::string(peSection.name, strnlen(peSection.name, sizeof peSection.name)));
    EXPECT_EQ(teSection.virtualAddress, peSection.virtualAddress);
    EXPECT_EQ(teSection.sizeOfRawData, (peSection.virtualSize + 3) / 4 * 4);
    const std::uint32_t teOffset = teSection.pointerToRawData - header.strippedSize + sizeof header;
    EXPECT_EQ(teOffset, expectedOffset) << "packed after the header size, in table order";
    ASSERT_LE(teOffset + teSection.sizeOfRawData, te.size());
    EXPECT_TRUE(std::equal(te.begin() + teOffset, te.begin() + teOffset + teSection.sizeOfRawData,
                           pe.begin() + peSection.pointerToRawData));
    expectedOffset = teOffset + teSection.sizeOfRawData;
  }
  EXPECT_EQ(te.size(), expectedOffset);
  EXPECT_THROW(ffs::MakeTerseImage(te), ffs::FirmwareWriteError) << "a TE image is not made terse twice";
}

// The layout of a TE image made by dropping the PE32 headers alone: the section
// table keeps the PE32 file offsets, so the code lies below the header size a
// PI loader derives from the base of code, and such a loader never copies it.
TEST(TerseImageTest, ATeImageWhoseSectionDataLieAmongItsHeadersIsRefused) {
  const std::vector<std::uint8_t> pe = EntryAfterCode().Build();
  const std::vector<std::uint8_t> te = ffs::MakeTerseImage(pe);
  const auto header = emulator::ReadAt<pi::TeHeader>(te, 0);
  std::vector<std::uint8_t> stripped(te.begin(), te.begin() + sizeof header);
  stripped.insert(stripped.end(), pe.begin() + header.strippedSize, pe.end());
  try {
    PeImage::Parse("Stripped.te", stripped);
    ADD_FAILURE() << "parsed without an error";
  } catch (const emulator::ImageLoadError& error) {
    EXPECT_EQ(error.Field(), "layout");
    EXPECT_NE(error.Detail().find("section .text data at file offset"), std::string::npos) << error.Detail();
  }
}

TEST(TerseImageTest, MappedAnywhereATeImageIsItsPe32ImageWithTheTeHeaderInPlaceOfTheHeaders) {
  const PeImage pe = PeImage::Parse("Test.efi", EntryAfterCode().Build());
  const PeImage te = PeImage::Parse("Test.te", ffs::MakeTerseImage(EntryAfterCode().Build()));
  ASSERT_EQ(te.Form(), emulator::ImageForm::kTe);
  EXPECT_EQ(te.PreferredBase(), pe.PreferredBase());
  EXPECT_EQ(te.EntryRva(), kEntryRva);
  EXPECT_EQ(te.SizeOfImage(), pe.SizeOfImage());
  EXPECT_EQ(te.RelocatedWords(), pe.RelocatedWords());
  EXPECT_EQ(te.HeaderRva(), TestImageOffsets::kSectionTable - sizeof(pi::TeHeader));

  for (const std::uint32_t base : {kTestImagePreferredBase, 0x00300000u, 0x7FFF0000u}) {
    SCOPED_TRACE("at " + emulator::Hex(base));
    const std::vector<std::uint8_t> fromPe = pe.MapAt(base);
    const std::vector<std::uint8_t> fromTe = te.MapAt(base);
    ASSERT_EQ(fromTe.size(), fromPe.size());
    EXPECT_TRUE(std::equal(fromTe.begin() + kCodeRva, fromTe.end(), fromPe.begin() + kCodeRva));
    EXPECT_EQ(Peek32(fromTe, kDataRva), base + kCodeRva);
    EXPECT_EQ(emulator::ReadAt<std::uint16_t>(fromTe, te.HeaderRva()), pi::kTeSignature);
  }
}

TEST(TerseImageTest, ATeImageRunsAtABaseOtherThanItsPreferredOne) {
  BlobMachine machine;
  const PeImage te = PeImage::Parse("Test.te", ffs::MakeTerseImage(EntryAfterCode().Build()));
  ASSERT_NE(kBlobBase, te.PreferredBase());
  const emulator::LoadedImage& loaded = machine.cpu.LoadImage(
      te, emulator::SymbolTable::ParseLinkMap(EntryAfterCode().LinkMap(), "Test.map"), kBlobBase);
  EXPECT_EQ(loaded.entry, kBlobBase + kEntryRva);
  const emulator::CallResult result = machine.cpu.Call(loaded.entry, {}, kBlobBudget);
  ASSERT_TRUE(result.Returned()) << (result.fault ? result.fault->Describe() : "");
  EXPECT_EQ(*result.value, kBlobBase + kCodeRva + 0x11);
}

TEST(TerseImageTest, ACorruptTeHeaderIsALoadErrorNamingTheField) {
  struct Corruption {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;
    const char* field;
  };
  const std::vector<Corruption> corruptions = {
      {"shorter than its header", [](auto& te) { te.resize(sizeof(pi::TeHeader) - 1); }, "TE header"},
      {"not i386", [](auto& te) { Poke16(te, 2, 0x8664); }, "machine"},
      {"stripped size below the TE header", [](auto& te) { Poke16(te, 6, 39); }, "stripped size"},
      {"stripped size too small for the raw data", [](auto& te) { Poke16(te, 6, sizeof(pi::TeHeader)); },
       "section 0 (.text) raw data"},
      {"base of code past the first section's data", [](auto& te) { Poke32(te, 12, 2 * kCodeRva); }, "layout"},
      {"base of code inside the section table", [](auto& te) { Poke32(te, 12, 0); }, "base of code"},
      {"stripped size moving the headers onto the code", [](auto& te) { Poke16(te, 6, 0x1010); },
       "section 0 (.text) virtual address"},
      {"image base not page aligned", [](auto& te) { Poke32(te, 16, 0x00400800); }, "image base"},
      {"image base above 4 GiB", [](auto& te) { Poke32(te, 20, 1); }, "image base"},
      {"more sections than the file holds", [](auto& te) { te[4] = 0xFF; }, "section table"},
      {"entry point in data", [](auto& te) { Poke32(te, 8, kDataRva); }, "entry point"},
      {"relocations past the image", [](auto& te) { Poke32(te, 28, 0x00100000); }, "base relocation directory"},
  };
  for (const Corruption& corruption : corruptions) {
    SCOPED_TRACE(corruption.name);
    std::vector<std::uint8_t> te = ffs::MakeTerseImage(EntryAfterCode().Build());
    corruption.change(te);
    try {
      PeImage::Parse("Test.te", te);
      ADD_FAILURE() << "parsed without an error";
    } catch (const emulator::ImageLoadError& error) {
      EXPECT_EQ(error.Field().rfind(corruption.field, 0), 0u) << error.what();
    }
  }
}

TEST(TerseImageTest, TheModuleAsATeImageMapsToItsPe32BytesPastTheHeaders) {
  const std::vector<std::uint8_t> file = ReadWholeBytes(ImagePath(kModuleImageName));
  const PeImage pe = PeImage::Parse("VorelEventWorkerPei.efi", file);
  const PeImage te = PeImage::Parse("VorelEventWorkerPei.te", ffs::MakeTerseImage(file));
  const std::uint32_t firstSection = pe.Sections().front().virtualAddress;
  const std::vector<std::uint8_t> fromPe = pe.MapAt(emulator::kModuleImageBase);
  const std::vector<std::uint8_t> fromTe = te.MapAt(emulator::kModuleImageBase);
  ASSERT_EQ(fromTe.size(), fromPe.size());
  EXPECT_TRUE(std::equal(fromTe.begin() + firstSection, fromTe.end(), fromPe.begin() + firstSection));
  EXPECT_EQ(te.EntryRva(), pe.EntryRva());
  EXPECT_EQ(te.RelocatedWords(), pe.RelocatedWords());
}

TEST(TerseImageTest, EveryTruncationOfTheModulesTeImageIsALoadError) {
  const std::vector<std::uint8_t> te = ffs::MakeTerseImage(ReadWholeBytes(ImagePath(kModuleImageName)));
  ASSERT_NO_THROW(PeImage::Parse("VorelEventWorkerPei.te", te));
  for (std::size_t length = 0; length < te.size(); length += 13) {
    SCOPED_TRACE("truncated to " + std::to_string(length) + " bytes");
    EXPECT_THROW(PeImage::Parse("VorelEventWorkerPei.te", std::vector<std::uint8_t>(te.begin(), te.begin() + length)),
                 emulator::ImageLoadError);
  }
}

}  // namespace
}  // namespace vorel::test
