/*
 * Checks how DWARF line tables become address ranges with files and lines, first on tables built
 * byte by byte and then on the module's linked debug image. LineUnit encodes one table,
 * DwarfSections adds the compilation units that point to it, and the named sections go to
 * SourceLines::Parse. The malformed and cut inputs must end in an EmulatorError that says where
 * reading stopped. The last test compares the parsed lines with the link map and the source tree,
 * so it needs the built images and the checkout.
 */
#include "Platform/DebugInfo/SourceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/DebugInfo/SymbolTable.h"
#include "Tests/Support/ByteStrings.h"
#include "Tests/Support/SystemImages.h"

namespace vorel::test {
namespace {

using emulator::EmulatorError;
using emulator::LineRange;
using emulator::NamedSection;
using emulator::SourceLine;
using emulator::SourceLines;

// One DWARF line-number unit of the given version, written by hand: line_base
// -5, line_range 14, opcode_base 13, so special opcode 13 + (line + 5) +
// 14 * address advances both at once.
struct LineUnit {
  // Decides which header fields Encode writes and how the names are laid out; the program bytes
  // are the same for each version.
  std::uint16_t version = 4;
  std::vector<std::string> directories;
  std::vector<std::pair<std::string, std::uint8_t>> files;  // name, directory index
  Bytes program;

  // Built from the inside out, because both length fields stand before the bytes they count. With
  // TwoFileUnit at version 4 the header part is 70 bytes and the program 40, so the unit length is
  // 2 + 4 + 70 + 40 = 116 and the whole encoding 120 bytes.
  Bytes Encode() const {
    Bytes header;
    header.push_back(1);  // minimum instruction length
    // This field came with DWARF 4; writing it for version 2 or 3 would shift each later header
    // field by one byte.
    if (version >= 4) {
      header.push_back(1);  // operations per instruction
    }
    header.push_back(1);  // default is_stmt
    // The line base is a signed byte, so -5 is stored as 0xFB.
    header.push_back(static_cast<std::uint8_t>(-5));
    header.push_back(14);
    header.push_back(13);
    // Operand counts of standard opcodes 1 to 12, one fewer than the opcode base of 13. A reader
    // may use them to skip opcodes it doesn't know, so the list and the base must change together.
    for (std::uint8_t length : {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}) {
      header.push_back(length);
    }
    if (version >= 5) {
      AppendVersion5Names(header);
    } else {
      for (const std::string& directory : directories) {
        AppendString(header, directory);
      }
      // An empty name ends the directory list, and likewise the file list below, so the zero is
      // needed even when there are no directories.
      header.push_back(0);
      for (const auto& [name, directory] : files) {
        AppendString(header, name);
        // Directory index, modification time and file length are LEB128 numbers; a value below 128
        // fits in one byte, which the index must therefore stay under.
        header.insert(header.end(), {directory, 0, 0});
      }
      header.push_back(0);
    }
    Bytes unit;
    AppendLittleEndian(unit, version, 2);
    if (version >= 5) {
      unit.insert(unit.end(), {4, 0});  // address size, segment selector size
    }
    // The header length counts from just after this field to the first program byte, so it leaves
    // out the version and the field itself.
    AppendLittleEndian(unit, header.size(), 4);
    unit.insert(unit.end(), header.begin(), header.end());
    unit.insert(unit.end(), program.begin(), program.end());
    Bytes encoded;
    // The unit length leaves out its own four bytes; a reader adds them to find the next unit.
    AppendLittleEndian(encoded, unit.size(), 4);
    encoded.insert(encoded.end(), unit.begin(), unit.end());
    return encoded;
  }

  static void AppendString(Bytes& to, const std::string& text) {
    to.insert(to.end(), text.begin(), text.end());
    to.push_back(0);
  }
  // From DWARF 5 the lists describe their own entries, and the compilation
  // folder is directory 0.
  void AppendVersion5Names(Bytes& header) const {
    constexpr std::uint8_t kPath = 1;
    constexpr std::uint8_t kDirectoryIndex = 2;
    constexpr std::uint8_t kString = 0x08;
    constexpr std::uint8_t kData1 = 0x0b;
    // One format pair (path, inline string), then the entry count, which is one more than the
    // given directories because "." is written first as directory 0.
    header.insert(header.end(), {1, kPath, kString, static_cast<std::uint8_t>(directories.size() + 1)});
    AppendString(header, ".");
    for (const std::string& directory : directories) {
      AppendString(header, directory);
    }
    // Two format pairs for each file: its path as an inline string and its directory index as one
    // byte. The order here must match the order of the writes in the loop.
    header.insert(header.end(), {2, kPath, kString, kDirectoryIndex, kData1, static_cast<std::uint8_t>(files.size())});
    for (const auto& [name, directory] : files) {
      AppendString(header, name);
      header.push_back(directory);
    }
  }
};

// An extended opcode: a zero, the length 5 (one opcode byte and four address bytes), then opcode
// 2, which sets the address.
Bytes SetAddress(std::uint32_t address) {
  Bytes bytes{0, 5, 2};
  AppendLittleEndian(bytes, address, 4);
  return bytes;
}
// The line advance must lie between -5 and 8, and the sum must not pass 255, or the cast would
// yield another opcode. Special(2, 4) gives 13 + 7 + 56 = 76.
Bytes Special(int lineAdvance, unsigned addressAdvance) {
  return {static_cast<std::uint8_t>(13 + (lineAdvance + 5) + 14 * addressAdvance)};
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}
// Extended opcode 1, of length 1. It closes the last row's range at the current address, so
// programs advance the address before it.
const Bytes kEndSequence{0, 1, 1};

// The DWARF sections that hold line tables: .debug_line as given, and one unit
// in .debug_info for each table, pointing at it by DW_AT_stmt_list.
struct DwarfSections {
  Bytes abbreviations;
  Bytes info;
  Bytes line;

  // The offsets must be starts of tables within the given line bytes, as nothing here checks them.
  // The bytes themselves may be malformed, which lets the refusal tests pass in damaged tables
  // directly.
  DwarfSections(Bytes debugLine, const std::vector<std::uint32_t>& tableOffsets, std::uint16_t unitVersion = 4)
      : line(std::move(debugLine)) {
    constexpr std::uint8_t kCompileUnit = 0x11;
    constexpr std::uint8_t kStatementList = 0x10;
    constexpr std::uint8_t kData4 = 0x06;
    constexpr std::uint8_t kSectionOffset = 0x17;  // from DWARF 4
    // Abbreviation 1 is a compile unit without children and with one attribute. The section-offset
    // form doesn't exist before DWARF 4, so older units use a plain four-byte number. The first
    // two closing zeros end the attribute list and the third ends the table.
    abbreviations = {1, kCompileUnit, 0, kStatementList, unitVersion >= 4 ? kSectionOffset : kData4, 0, 0, 0};
    for (std::uint32_t offset : tableOffsets) {
      // The 12 bytes after this field are version 2, abbreviations offset 4, address size 1,
      // abbreviation code 1 and table offset 4.
      AppendLittleEndian(info, 12, 4);  // unit length
      AppendLittleEndian(info, unitVersion, 2);
      AppendLittleEndian(info, 0, 4);   // abbreviations offset
      info.insert(info.end(), {4, 1});  // address size, abbreviation 1
      AppendLittleEndian(info, offset, 4);
    }
  }
  // The tables of `units`, one after the other, each with its unit.
  static DwarfSections Of(std::initializer_list<LineUnit> units, std::uint16_t unitVersion = 4) {
    Bytes debugLine;
    std::vector<std::uint32_t> offsets;
    for (const LineUnit& unit : units) {
      // Taken before the table is appended, so it is the table's start: 0 for the first, and 120
      // for one that follows a version 4 TwoFileUnit.
      offsets.push_back(static_cast<std::uint32_t>(debugLine.size()));
      const Bytes encoded = unit.Encode();
      debugLine.insert(debugLine.end(), encoded.begin(), encoded.end());
    }
    return DwarfSections(std::move(debugLine), offsets, unitVersion);
  }
  std::vector<NamedSection> Named() const {
    return {{".debug_abbrev", 0, 0, abbreviations}, {".debug_info", 0, 0, info}, {".debug_line", 0, 0, line}};
  }
};

LineUnit TwoFileUnit() {
  LineUnit unit;
  unit.directories = {"Library/Part"};
  unit.files = {{"Library/Part/Code.cpp", 0}, {"Helper.h", 1}};
  // A row's range runs to the address of the next row. The two advances without a row, 17 and 16
  // bytes, therefore both belong to the Helper.h row: 0x401007 + 0x21 = 0x401028. The operand 0x76
  // is a signed LEB128 number, 0x76 - 0x80 = -10.
  unit.program = Join({SetAddress(0x401000),
                       {3, 8},           // advance_line +8: line 9
                       {1},              // copy: 0x401000 line 9, no code of its own
                       {3, 1},           // line 10
                       {1},              // copy: 0x401000 line 10
                       Special(2, 4),    // 0x401004 line 12
                       {4, 2},           // set_file 2
                       {5, 7, 6, 7},     // set_column, negate_stmt, set_basic_block: no new row
                       Special(-2, 3),   // 0x401007 Helper.h line 10
                       {8},              // const_add_pc: +17
                       {9, 0x10, 0},     // fixed_advance_pc +16
                       {4, 1, 3, 0x76},  // file 1, line 10 - 10 = 0
                       {1},              // 0x401028 line 0: code of no line
                       {2, 4},           // advance_pc 4
                       {3, 20},          // line 20
                       {1},              // 0x40102c line 20
                       {2, 2}, kEndSequence});  // ends at 0x40102e
  return unit;
}

TEST(SourceLinesTest, ReadsRowsIntoRangesWithTheirFilesAndLeavesLineZeroOut) {
  const SourceLines table = SourceLines::Parse(DwarfSections::Of({TwoFileUnit()}).Named(), "unit");
  EXPECT_EQ(table.Files(), (std::vector<std::string>{"Library/Part/Code.cpp", "Library/Part/Helper.h"}));
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> expected = {
      {0x401000, 0x401000, 0, 9},
      {0x401000, 0x401004, 0, 10},
      {0x401004, 0x401007, 0, 12},
      {0x401007, 0x401028, 1, 10},
      {0x40102C, 0x40102E, 0, 20},
  };
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> actual;
  for (const LineRange& range : table.Ranges()) {
    actual.emplace_back(range.begin, range.end, range.fileIndex, range.line);
  }
  EXPECT_EQ(actual, expected);

  EXPECT_EQ(table.At(0x401000), (SourceLine{"Library/Part/Code.cpp", 10}));
  EXPECT_EQ(table.At(0x401006), (SourceLine{"Library/Part/Code.cpp", 12}));
  EXPECT_EQ(table.At(0x401027), (SourceLine{"Library/Part/Helper.h", 10}));
  EXPECT_EQ(table.At(0x40102A), std::nullopt) << "line 0";
  EXPECT_EQ(table.At(0x40102E), std::nullopt) << "past the sequence";
  EXPECT_EQ(table.At(0x400FFF), std::nullopt);
  // The arguments are the current base and the new one: 0x401006 - 0x400000 + 0x200000 = 0x201006.
  EXPECT_EQ(table.RebasedTo(0x400000, 0x200000).At(0x201006), (SourceLine{"Library/Part/Code.cpp", 12}));
}

TEST(SourceLinesTest, ReadsVersionsTwoToFourAndSeveralUnits) {
  for (std::uint16_t version : {2, 3, 4}) {
    LineUnit first = TwoFileUnit();
    first.version = version;
    LineUnit second;
    second.version = version;
    second.files = {{"./Other.cpp", 0}};
    second.program = Join({SetAddress(0x402000), Special(4, 0), {2, 8}, kEndSequence});
    const SourceLines table = SourceLines::Parse(DwarfSections::Of({first, second}, version).Named(), "two units");
    EXPECT_EQ(table.Ranges().size(), 6u) << version;
    EXPECT_EQ(table.At(0x402007), (SourceLine{"Other.cpp", 5})) << version;
  }
}

TEST(SourceLinesTest, AMalformedTableIsRefusedWithWhereItWentWrong) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  LineUnit version5 = TwoFileUnit();
  version5.version = 5;
  LineUnit badFile = TwoFileUnit();
  // Selects file 7 although the unit lists two. Selecting it isn't enough for a row, so a copy
  // opcode follows.
  badFile.program = Join({SetAddress(0x401000), {4, 7}, {1}, kEndSequence});
  LineUnit badDirectory = TwoFileUnit();
  // The unit has one directory, so index 4 points past the list.
  badDirectory.files = {{"Code.cpp", 4}};
  Bytes truncated = TwoFileUnit().Encode();
  // The last four bytes are the operand 2 and the three-byte end of sequence, so the program now
  // stops right after the advance_pc opcode.
  truncated.resize(truncated.size() - 4);  // inside advance_pc, before its operand
  // Keeps the unit length equal to the bytes left, 116 - 4 = 112; otherwise the length check would
  // refuse the table before its program was read.
  truncated[0] -= 4;
  Bytes longUnit = TwoFileUnit().Encode();
  // The unit now claims 117 bytes where 116 follow.
  longUnit[0] += 1;
  // libdwarf finds most faults and names them; the reader adds where the table starts.
  const Case cases[] = {
      {"version 5", version5.Encode(), "unit: line table at 0x0: version 5 is not read (only 2 to 4)"},
      {"file out of range", badFile.Encode(), "unit: line table at 0x0: row names file 7 of 2"},
      {"directory out of range", badDirectory.Encode(), "unit: line table at 0x0: DW_DLE_DIR_INDEX_BAD"},
      {"program cut short", truncated, "unit: line table at 0x0: DW_DLE_LEB_IMPROPER"},
      {"unit longer than the section", longUnit, "unit: line table at 0x0: DW_DLE_DEBUG_LINE_LENGTH_BAD"},
      {"64-bit unit cut short", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
       "unit: line table at 0x0: DW_DLE_READ_LITTLEENDIAN_ERROR"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      // The compilation unit stays at version 4 even for the version 5 case, so the refusal comes
      // from the line table itself. In the last case 0xFFFFFFFF announces an eight-byte length, of
      // which four bytes are present.
      SourceLines::Parse(DwarfSections(row.bytes, {0}).Named(), "unit");
      ADD_FAILURE() << "accepted";
    } catch (const EmulatorError& error) {
      EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
    }
  }
}

TEST(SourceLinesTest, ADebugImageWithACutDwarfSectionIsRefusedNamingTheImage) {
  const auto image = emulator::DebugImage::FromFile(DebugImagePath(kModuleImageName));
  const std::string name = kModuleImageName + std::string(".debug.efi: ");
  const struct {
    const char* section;
    const char* where;
    const char* reason;
  } cases[] = {
      {".debug_line", "line table at 0x", "DW_DLE_DEBUG_LINE_LENGTH_BAD"},
      {".debug_info", "the unit at .debug_info 0x", "DW_DLE_CU_LENGTH_ERROR"},
      {".debug_abbrev", "the unit at .debug_info 0x", "DW_DLE_LEB_IMPROPER"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.section);
    std::vector<NamedSection> sections = image.Sections();
    const auto cut = std::find_if(sections.begin(), sections.end(),
                                  [&](const NamedSection& section) { return section.name == each.section; });
    ASSERT_NE(cut, sections.end());
    // Halves the section in this case's own list, so the next case starts again from whole
    // sections.
    cut->bytes = cut->bytes.first(cut->bytes.size() / 2);
    try {
      SourceLines::Parse(sections, image.Name());
      ADD_FAILURE() << "accepted";
    } catch (const EmulatorError& error) {
      const std::string message = error.what();
      // Position 0 means that the message begins with the image name and the place. A cut
      // .debug_abbrev is reported at the unit in .debug_info that uses it, not at the abbreviation
      // section.
      EXPECT_EQ(message.find(name + each.where), 0u) << message;
      EXPECT_NE(message.find(each.reason), std::string::npos) << message;
    }
  }
}

// The first line of `function`'s definition in `file` of the source tree.
std::uint32_t DefinitionLine(const std::filesystem::path& file, const std::string& function) {
  std::ifstream source(file);
  std::string text;
  for (std::uint32_t line = 1; std::getline(source, text); ++line) {
    // Relies on the source style of a space before the parenthesis; lines with a semicolon are
    // passed over, which excludes one-line declarations and call statements. The first match wins.
    if (text.find(function + " (") != std::string::npos && text.find(';') == std::string::npos) {
      return line;
    }
  }
  // Lines count from 1, so 0 means not found; a file that can't be opened also ends here.
  return 0;
}

TEST(SourceLinesTest, TheModulesDebugImageNamesRepositoryFilesAndTheLinesOfItsFunctions) {
  const auto image = emulator::DebugImage::FromFile(DebugImagePath(kModuleImageName));
  const SourceLines table = SourceLines::FromImage(image);
  ASSERT_FALSE(table.Empty());
  EXPECT_TRUE(SourceLines::FromImage(emulator::DebugImage::FromFile(ImagePath(kModuleImageName))).Empty())
      << "the shipped image keeps no DWARF";
  const std::filesystem::path root = VOREL_SOURCE_ROOT;
  for (const std::string& file : table.Files()) {
    EXPECT_TRUE(std::filesystem::path(file).is_relative()) << file;
    EXPECT_TRUE(std::filesystem::exists(root / file)) << file;
  }
  const NamedSection* text = image.Find(".text");
  ASSERT_NE(text, nullptr);
  // Section addresses are relative to the image base, while the line ranges hold full addresses at
  // the preferred base.
  const std::uint32_t textBegin = image.PreferredBase() + text->virtualAddress;
  for (const LineRange& range : table.Ranges()) {
    EXPECT_LE(range.begin, range.end);
    EXPECT_GE(range.begin, textBegin);
    // The end is exclusive, so it may equal the end of the section.
    EXPECT_LE(range.end, textBegin + text->virtualSize);
  }

  const auto symbols = emulator::SymbolTable::FromMapFile(MapPath(kModuleImageName));
  const struct {
    const char* function;
    const char* file;
  } functions[] = {
      {"PeimEntryPoint", "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.cpp"},
      {"VorelStatusCodeWorkerConsumer", "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.cpp"},
      {"CopyMem", "Library/MemoryOps/MemoryOps.cpp"},
  };
  for (const auto& each : functions) {
    SCOPED_TRACE(each.function);
    // The map and the line table both use the preferred base here, so the address needs no
    // rebasing before the lookup.
    const auto address = symbols.AddressOf(each.function);
    ASSERT_TRUE(address);
    const auto line = table.At(*address);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->file, each.file);
    const std::uint32_t definition = DefinitionLine(root / each.file, each.function);
    ASSERT_NE(definition, 0u);
    // The first instruction belongs to the definition's head or its first lines.
    EXPECT_GE(line->line, definition);
    EXPECT_LE(line->line, definition + 12);
  }
}

}  // namespace
}  // namespace vorel::test
