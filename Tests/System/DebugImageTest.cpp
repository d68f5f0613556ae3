// The debug images beside the shipped ones: the same code and data at every RVA,
// so what a debugger shows is what runs; DWARF only in the debug image.
#include "Platform/Emulator/DebugImage.h"

#include <gtest/gtest.h>

#include "Platform/Emulator/PeImage.h"
#include "Tests/System/SystemImages.h"

namespace vorel::test {
namespace {

using emulator::DebugImage;
using emulator::NamedSection;

// A section's bytes as they lie in memory: raw data, then zeros to its size.
std::vector<std::uint8_t> InMemory(const NamedSection& section) {
  std::vector<std::uint8_t> bytes(section.virtualSize);
  std::copy(section.bytes.begin(), section.bytes.end(), bytes.begin());
  return bytes;
}

bool IsDebugSection(const NamedSection& section) { return section.name.starts_with(".debug_"); }

class DebugImageTest : public testing::TestWithParam<const char*> {};

TEST_P(DebugImageTest, CodeAndDataAreTheShippedImagesAtEveryRva) {
  const DebugImage shipped = DebugImage::FromFile(ImagePath(GetParam()));
  const DebugImage debug = DebugImage::FromFile(DebugImagePath(GetParam()));
  EXPECT_EQ(debug.PreferredBase(), shipped.PreferredBase());
  const auto shippedLoader = emulator::PeImage::FromFile(ImagePath(GetParam()));
  const auto debugLoader = emulator::PeImage::FromFile(DebugImagePath(GetParam()));
  EXPECT_EQ(debugLoader.EntryRva(), shippedLoader.EntryRva());
  EXPECT_EQ(debugLoader.RelocatedWords(), shippedLoader.RelocatedWords());

  // The one part a debug link adds to the image's data is its debug directory
  // (a record naming the debug information), laid at the same place after
  // everything else of its section.
  const emulator::RvaRange directory = shipped.DebugDirectory();
  ASSERT_NE(directory.size, 0u) << "the reproducible link writes a directory";
  EXPECT_EQ(debug.DebugDirectory().rva, directory.rva);
  auto inDirectory = [&](std::uint32_t rva) { return rva >= directory.rva && rva < directory.rva + directory.size; };

  for (const NamedSection& section : shipped.Sections()) {
    SCOPED_TRACE(section.name);
    EXPECT_FALSE(IsDebugSection(section)) << "the shipped image carries no DWARF";
    const NamedSection* twin = debug.Find(section.name);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->virtualAddress, section.virtualAddress);
    const bool holdsDirectory = inDirectory(section.virtualAddress + section.virtualSize - 1);
    if (holdsDirectory) {
      EXPECT_GT(twin->virtualSize, section.virtualSize);
      EXPECT_EQ(section.virtualAddress + section.virtualSize, directory.rva + directory.size)
          << "the directory ends its section";
    } else {
      EXPECT_EQ(twin->virtualSize, section.virtualSize);
    }
    const auto expected = InMemory(section);
    const auto actual = InMemory(*twin);
    std::size_t compared = 0;
    for (std::size_t offset = 0; offset < expected.size(); ++offset) {
      if (inDirectory(section.virtualAddress + static_cast<std::uint32_t>(offset))) {
        continue;
      }
      ASSERT_EQ(actual[offset], expected[offset]) << "at RVA 0x" << std::hex << section.virtualAddress + offset;
      ++compared;
    }
    EXPECT_GT(compared, 0u);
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
}

INSTANTIATE_TEST_SUITE_P(BothImages, DebugImageTest, testing::Values(kModuleImageName, kFirmwareImageName));

}  // namespace
}  // namespace vorel::test
