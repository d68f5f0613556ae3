// The debug images beside the shipped ones: the same code and data at every RVA,
// so what a debugger shows is what runs; DWARF only in the debug image.
#include "Platform/DebugInfo/DebugImage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/ImageFormat/PeImage.h"
#include "Tests/Support/SystemImages.h"
#include "Tests/Support/WholeFile.h"

namespace vorel::test {
namespace {

using emulator::DebugImage;
using emulator::NamedSection;

bool IsDebugSection(const NamedSection& section) { return section.name.starts_with(".debug_"); }

class DebugImageTest : public testing::TestWithParam<const char*> {};

TEST_P(DebugImageTest, CodeAndDataAreTheShippedImagesAtEveryRva) {
  const DebugImage shipped = DebugImage::FromFile(ImagePath(GetParam()));
  const DebugImage debug = DebugImage::FromFile(DebugImagePath(GetParam()));
  EXPECT_EQ(emulator::DifferenceFromShipped(shipped, debug), std::nullopt);
  ASSERT_NE(shipped.DebugDirectory().size, 0u) << "the reproducible link writes a directory";

  const auto shippedLoader = emulator::PeImage::FromFile(ImagePath(GetParam()));
  const auto debugLoader = emulator::PeImage::FromFile(DebugImagePath(GetParam()));
  EXPECT_EQ(debugLoader.EntryRva(), shippedLoader.EntryRva());
  EXPECT_EQ(debugLoader.RelocatedWords(), shippedLoader.RelocatedWords());

  for (const NamedSection& section : shipped.Sections()) {
    EXPECT_FALSE(IsDebugSection(section)) << section.name << ": the shipped image carries no DWARF";
  }
  // Only DWARF comes after the shipped sections.
  for (const NamedSection& section : debug.Sections()) {
    if (shipped.Find(section.name) == nullptr) {
      EXPECT_TRUE(IsDebugSection(section)) << section.name;
    }
  }
  for (const char* name : {".debug_info", ".debug_abbrev", ".debug_line", ".debug_str"}) {
    EXPECT_NE(debug.Find(name), nullptr) << name;
  }

  // Source paths are repository-relative: nothing of the checkout's folder.
  const std::vector<std::uint8_t> bytes = ReadWholeBytes(DebugImagePath(GetParam()));
  const std::string root = VOREL_SOURCE_ROOT;
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), root.begin(), root.end()), bytes.end()) << root;
}

INSTANTIATE_TEST_SUITE_P(BothImages, DebugImageTest, testing::Values(kModuleImageName, kFirmwareImageName));

// The comparison finds one changed byte of code or data, and ignores the debug
// directory, which the two links write differently.
TEST(DebugImageComparison, FindsAChangedByteOutsideTheDebugDirectory) {
  const auto shipped = DebugImage::FromFile(ImagePath(kModuleImageName));
  const auto loader = emulator::PeImage::FromFile(DebugImagePath(kModuleImageName));
  const std::vector<std::uint8_t> original = ReadWholeBytes(DebugImagePath(kModuleImageName));
  auto rawOffset = [&](const std::string& name, std::uint32_t rva) -> std::size_t {
    for (const emulator::PeSection& section : loader.Sections()) {
      if (section.name == name) {
        return section.rawOffset + (rva - section.virtualAddress);
      }
    }
    ADD_FAILURE() << "no section " << name;
    return 0;
  };
  const NamedSection* text = shipped.Find(".text");
  const NamedSection* data = shipped.Find(".rdata");  // constant data: the module has no initialised .data
  ASSERT_TRUE(text && data);
  const std::uint32_t directory = shipped.DebugDirectory().rva;
  struct Case {
    const char* name;
    const char* section;
    std::uint32_t rva;
    std::optional<std::string> difference;
  };
  char textRva[16];
  std::snprintf(textRva, sizeof textRva, "0x%X", text->virtualAddress + 0x10);
  char dataRva[16];
  std::snprintf(dataRva, sizeof dataRva, "0x%X", data->virtualAddress);
  const Case cases[] = {
      {"code", ".text", text->virtualAddress + 0x10, std::string("section .text differs at RVA ") + textRva},
      {"data", ".rdata", data->virtualAddress, std::string("section .rdata differs at RVA ") + dataRva},
      {"debug directory", ".rdata", directory + 4, std::nullopt},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::uint8_t> changed = original;
    changed.at(rawOffset(row.section, row.rva)) ^= 0xFF;
    const DebugImage tampered = DebugImage::Parse("tampered.debug.efi", std::move(changed));
    EXPECT_EQ(emulator::DifferenceFromShipped(shipped, tampered), row.difference);
  }
}

}  // namespace
}  // namespace vorel::test
