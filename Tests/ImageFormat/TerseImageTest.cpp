// TE images: the header vorel-ffs writes, and the loader placing a TE image at
// a base other than the one it was linked for. Section data sits StrippedSize
// less 40 bytes earlier in a TE file than in its PE32 file, while the entry
// point and every relocation stay RVAs of the original image: a loader that
// forgot either adjustment would map the wrong bytes or enter at the wrong place.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/FirmwareFileFormat.h"
#include "Platform/Emulator/GuestLayout.h"
#include "Platform/ImageFormat/ImageBytes.h"
#include "Platform/ImageFormat/PeImage.h"
#include "Tests/Emulator/BlobMachine.h"
#include "Tests/Support/SystemImages.h"
#include "Tests/ImageFormat/TestImageBuilder.h"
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

std::vector<std::uint8_t> ReadWhole(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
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
  EXPECT_EQ(te.size(), pe.size() - header.strippedSize + sizeof header);
  EXPECT_TRUE(std::equal(te.begin() + sizeof header, te.end(), pe.begin() + header.strippedSize))
      << "everything from the section table on is the PE32 file's";
  EXPECT_THROW(ffs::MakeTerseImage(te), ffs::FirmwareWriteError) << "a TE image is not made terse twice";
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
      {"stripped size too large for the raw data", [](auto& te) { Poke16(te, 6, 0x0F00); }, "section 0 (.text) raw data"},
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
  const std::vector<std::uint8_t> file = ReadWhole(ImagePath(kModuleImageName));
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
  const std::vector<std::uint8_t> te = ffs::MakeTerseImage(ReadWhole(ImagePath(kModuleImageName)));
  ASSERT_NO_THROW(PeImage::Parse("VorelEventWorkerPei.te", te));
  for (std::size_t length = 0; length < te.size(); length += 13) {
    SCOPED_TRACE("truncated to " + std::to_string(length) + " bytes");
    EXPECT_THROW(PeImage::Parse("VorelEventWorkerPei.te", std::vector<std::uint8_t>(te.begin(), te.begin() + length)),
                 emulator::ImageLoadError);
  }
}

}  // namespace
}  // namespace vorel::test
