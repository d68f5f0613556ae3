/*
 * Checks that a linker map becomes a symbol table that can be searched by name and by address. A
 * short map held as text gives exact expectations for sorting, name decoration, rebasing and
 * lookup, and small broken maps must be refused. The last test reads the map of the built module,
 * so it depends on the link having been made.
 */
#include <gtest/gtest.h>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/DebugInfo/SymbolTable.h"
#include "Tests/Support/SystemImages.h"

namespace vorel::test {
namespace {

using emulator::EmulatorError;
using emulator::SymbolTable;

// The publics are deliberately out of address order here, with _ReportAssertion before
// _MultU64x32, so the sorting shows. The full address is base + section + offset: 0x400000 +
// 0x1000 + 0x2F8 = 0x4012F8.
constexpr const char* kMapExcerpt = R"( VorelEventWorkerPei

 Timestamp is 00000000 (Repro mode)

 Preferred load address is 0000000000400000

 Start         Length     Name                   Class
 0001:00000000 0000064aH .text                   CODE

  Address         Publics by Value              Rva+Base               Lib:Object

 0001:000002f8       _ReportAssertion           00000000004012f8     AssertionRecord.cpp.obj
 0001:00000000       _MultU64x32                0000000000401000     Arithmetic64.cpp.obj
 0001:00000454       _PeimEntryPoint            0000000000401454     Object.obj
 0002:00000000       ??_C@_0CB@CENKBKHP@Library?1PortIoLib?1PortAccess?4cpp@ 0000000000402000     PortAccess.cpp.obj

 entry point at         0001:00000454

 Static symbols

 0001:00000500       _LocalHelper               0000000000401500     Object.obj
)";

TEST(SymbolTableTest, ReadsPublicsAndStaticsSortedAndUndecorated) {
  const SymbolTable table = SymbolTable::ParseLinkMap(kMapExcerpt, "excerpt.map");
  EXPECT_EQ(table.PreferredBase(), 0x00400000u);
  std::vector<std::string> names;
  for (const emulator::Symbol& symbol : table.Symbols()) {
    names.push_back(symbol.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"MultU64x32", "ReportAssertion", "PeimEntryPoint", "LocalHelper",
                                             "??_C@_0CB@CENKBKHP@Library?1PortIoLib?1PortAccess?4cpp@"}))
      << "publics and statics by address; section and entry lines are no symbols";
  EXPECT_EQ(table.AddressOf("PeimEntryPoint"), 0x00401454u);
  // Lookup takes the undecorated name alone; the spelling used in the map finds nothing.
  EXPECT_EQ(table.AddressOf("_PeimEntryPoint"), std::nullopt);
  EXPECT_EQ(table.AddressOf("LocalHelper"), 0x00401500u);
}

TEST(SymbolTableTest, NearestGivesTheSymbolAtOrBelowAndTheOffset) {
  // Rebasing moves each symbol by the same distance, so 0x4012F8 becomes 0x2012F8. The second case
  // below, 0x2012F7, is thus the last byte before ReportAssertion, at offset 0x2F7 from the first
  // symbol.
  const SymbolTable table = SymbolTable::ParseLinkMap(kMapExcerpt, "excerpt.map").RebasedTo(0x00200000);
  struct Case {
    const char* name;
    std::uint32_t address;
    const char* symbol;
    std::uint32_t offset;
  };
  const Case cases[] = {
      {"first byte of the first symbol", 0x00201000, "MultU64x32", 0},
      {"inside the first symbol", 0x002012F7, "MultU64x32", 0x2F7},
      {"exactly the entry", 0x00201454, "PeimEntryPoint", 0},
      {"past the entry", 0x00201460, "PeimEntryPoint", 0xC},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const auto location = table.Nearest(row.address);
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->name, row.symbol);
    EXPECT_EQ(location->offset, row.offset);
  }
  // One byte below the lowest symbol there is nothing to measure an offset from, so the result is
  // empty.
  EXPECT_EQ(table.Nearest(0x00200FFF), std::nullopt) << "below the first symbol";
  EXPECT_EQ(table.AddressOf("PeimEntryPoint"), 0x00201454u);
  EXPECT_EQ(table.PreferredBase(), 0x00200000u);
}

TEST(SymbolTableTest, AMapWithoutBaseOrPublicsIsRefusedWithItsName) {
  struct Case {
    const char* name;
    const char* text;
  };
  // The first text has a symbol but no base, the second a base but no symbol, so each requirement
  // is tested alone.
  const Case cases[] = {
      {"no preferred load address", "  Address  Publics by Value\n 0001:00000000  _A  0000000000401000  A.obj\n"},
      {"no publics", " Preferred load address is 0000000000400000\n  Address  Publics by Value\n\n"},
      {"empty", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      SymbolTable::ParseLinkMap(row.text, "broken.map");
      ADD_FAILURE() << "accepted";
    } catch (const EmulatorError& error) {
      // Checks just that the map's name appears, leaving the wording of the reason free.
      EXPECT_NE(std::string(error.what()).find("broken.map"), std::string::npos) << error.what();
    }
  }
}

TEST(SymbolTableTest, TheModuleMapNamesItsEntryAndTheDeadLoopSeam) {
  const SymbolTable table = SymbolTable::FromMapFile(MapPath(kModuleImageName));
  for (const char* name : {"PeimEntryPoint", "CpuDeadLoopPause", "CpuReadTsc", "ReportAssertion"}) {
    SCOPED_TRACE(name);
    const auto address = table.AddressOf(name);
    ASSERT_TRUE(address.has_value());
    // One byte past the start must still resolve to the same function, so the test fails if
    // another symbol begins there.
    EXPECT_EQ(table.Nearest(*address + 1)->name, name);
  }
}

}  // namespace
}  // namespace vorel::test
