#include "Platform/DebugInfo/SourceLines.h"

#include <algorithm>
#include <cstdio>

#include "Platform/Emulator/EmulatorError.h"

namespace vorel::emulator {

namespace {

// Standard opcodes of the line-number program.
enum : std::uint8_t {
  kExtendedOpcode = 0,
  kCopy = 1,
  kAdvancePc = 2,
  kAdvanceLine = 3,
  kSetFile = 4,
  kSetColumn = 5,
  kNegateStatement = 6,
  kSetBasicBlock = 7,
  kConstAddPc = 8,
  kFixedAdvancePc = 9,
};

// Extended opcodes.
enum : std::uint8_t {
  kEndSequence = 1,
  kSetAddress = 2,
  kDefineFile = 3,
};

constexpr std::uint32_t kDwarf64Escape = 0xFFFFFFFF;
constexpr std::uint16_t kOldestVersion = 2;
constexpr std::uint16_t kNewestVersion = 4;
constexpr std::uint16_t kFirstVersionWithOperationCount = 4;
constexpr std::uint8_t kUlebMoreBit = 0x80;
constexpr std::uint8_t kUlebValueBits = 0x7F;
constexpr unsigned kUlebBitsPerByte = 7;
constexpr std::uint8_t kSlebSignBit = 0x40;

// Reads little-endian values and LEB128 numbers, failing past its end.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t end, const std::string& source)
      : bytes_(bytes), offset_(offset), end_(end), source_(source) {}

  std::size_t Offset() const { return offset_; }
  bool AtEnd() const { return offset_ >= end_; }
  void Seek(std::size_t offset) { offset_ = offset; }

  std::uint64_t Fixed(unsigned size) {
    Need(size);
    std::uint64_t value = 0;
    for (unsigned index = 0; index < size; ++index) {
      value |= std::uint64_t{bytes_[offset_ + index]} << (8 * index);
    }
    offset_ += size;
    return value;
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Fixed(1)); }
  std::uint64_t Uleb() { return Leb(false); }
  std::int64_t Sleb() { return static_cast<std::int64_t>(Leb(true)); }
  std::string String() {
    std::string text;
    for (std::uint8_t byte = Byte(); byte != 0; byte = Byte()) {
      text.push_back(static_cast<char>(byte));
    }
    return text;
  }  // LEB128: seven bits a byte, lowest first; a signed one extends its last sign bit.
  std::uint64_t Leb(bool isSigned) {
    std::uint64_t value = 0;
    unsigned shift = 0;
    std::uint8_t byte;
    do {
      byte = Byte();
      if (shift < 64) {
        value |= static_cast<std::uint64_t>(byte & kUlebValueBits) << shift;
      }
      shift += kUlebBitsPerByte;
    } while (byte & kUlebMoreBit);
    if (isSigned && shift < 64 && (byte & kSlebSignBit)) {
      value |= ~std::uint64_t{0} << shift;
    }
    return value;
  }

  void Skip(std::uint64_t count) {
    Need(count);
    offset_ += count;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%zx", offset_);
    throw EmulatorError(source_ + ": line table at " + offset + ": " + what);
  }

 private:
  void Need(std::uint64_t count) const {
    if (count > end_ - std::min(offset_, end_)) {
      Fail("runs past the end of its unit");
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t offset_;
  std::size_t end_;
  const std::string& source_;
};

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == "." || name.starts_with('/')) {
    return name;
  }
  return directory + "/" + name;
}

std::string WithoutDotPrefix(std::string path) {
  while (path.starts_with("./")) {
    path.erase(0, 2);
  }
  return path;
}

struct UnitHeader {
  std::uint8_t minimumInstructionLength = 1;
  bool defaultIsStatement = true;
  std::int8_t lineBase = 0;
  std::uint8_t lineRange = 1;
  std::uint8_t opcodeBase = 1;
  std::vector<std::uint8_t> standardOpcodeLengths;
  std::vector<std::string> directories;  // index 0 is the compilation folder
  std::vector<std::string> files;        // index 0 unused before DWARF 5
};

std::string ReadFileEntry(Cursor& cursor, const UnitHeader& header, std::string name) {
  const std::uint64_t directory = cursor.Uleb();
  cursor.Uleb();  // modification time
  cursor.Uleb();  // length
  if (directory >= header.directories.size()) {
    cursor.Fail("file " + name + " names directory " + std::to_string(directory) + " of " +
                std::to_string(header.directories.size()));
  }
  return WithoutDotPrefix(JoinPath(header.directories[directory], name));
}

UnitHeader ReadUnitHeader(Cursor& cursor, std::uint16_t version) {
  UnitHeader header;
  header.minimumInstructionLength = cursor.Byte();
  if (version >= kFirstVersionWithOperationCount && cursor.Byte() != 1) {
    cursor.Fail("more than one operation per instruction (VLIW) is not read");
  }
  header.defaultIsStatement = cursor.Byte() != 0;
  header.lineBase = static_cast<std::int8_t>(cursor.Byte());
  header.lineRange = cursor.Byte();
  header.opcodeBase = cursor.Byte();
  if (header.lineRange == 0 || header.opcodeBase == 0) {
    cursor.Fail("line range and opcode base must not be 0");
  }
  for (unsigned opcode = 1; opcode < header.opcodeBase; ++opcode) {
    header.standardOpcodeLengths.push_back(cursor.Byte());
  }
  header.directories.push_back(".");
  for (std::string directory = cursor.String(); !directory.empty(); directory = cursor.String()) {
    header.directories.push_back(directory);
  }
  header.files.emplace_back();
  for (std::string name = cursor.String(); !name.empty(); name = cursor.String()) {
    header.files.push_back(ReadFileEntry(cursor, header, std::move(name)));
  }
  return header;
}

}  // namespace

std::uint32_t SourceLines::FileIndex(const std::string& path) {
  const auto found = std::find(files_.begin(), files_.end(), path);
  if (found != files_.end()) {
    return static_cast<std::uint32_t>(found - files_.begin());
  }
  files_.push_back(path);
  return static_cast<std::uint32_t>(files_.size() - 1);
}

SourceLines SourceLines::Parse(std::span<const std::uint8_t> debugLine, const std::string& source) {
  SourceLines table;
  std::size_t unitStart = 0;
  while (unitStart < debugLine.size()) {
    Cursor lengthField(debugLine, unitStart, debugLine.size(), source);
    const auto unitLength = static_cast<std::uint32_t>(lengthField.Fixed(4));
    if (unitLength == kDwarf64Escape) {
      lengthField.Fail("64-bit DWARF is not read");
    }
    const std::size_t unitEnd = lengthField.Offset() + unitLength;
    if (unitEnd > debugLine.size()) {
      lengthField.Fail("unit of " + std::to_string(unitLength) + " bytes runs past the section");
    }
    Cursor cursor(debugLine, lengthField.Offset(), unitEnd, source);
    const auto version = static_cast<std::uint16_t>(cursor.Fixed(2));
    if (version < kOldestVersion || version > kNewestVersion) {
      cursor.Fail("version " + std::to_string(version) + " is not read (only 2 to 4)");
    }
    const auto headerLength = static_cast<std::uint32_t>(cursor.Fixed(4));
    const std::size_t programStart = cursor.Offset() + headerLength;
    UnitHeader header = ReadUnitHeader(cursor, version);
    cursor.Seek(programStart);

    // The state machine's registers; each row it emits starts a range that the
    // next row of the same sequence ends.
    std::uint64_t address = 0;
    std::uint64_t file = 1;
    std::int64_t line = 1;
    std::optional<LineRange> open;
    auto emitRow = [&](bool endOfSequence) {
      if (open && address >= open->begin) {
        open->end = static_cast<std::uint32_t>(address);
        if (open->line != 0) {
          table.ranges_.push_back(*open);
        }
      }
      open.reset();
      if (endOfSequence) {
        return;
      }
      if (file >= header.files.size() || file == 0) {
        cursor.Fail("row names file " + std::to_string(file) + " of " + std::to_string(header.files.size() - 1));
      }
      open = LineRange{static_cast<std::uint32_t>(address), 0, table.FileIndex(header.files[file]),
                       static_cast<std::uint32_t>(std::max<std::int64_t>(line, 0))};
    };
    auto resetRegisters = [&] {
      address = 0;
      file = 1;
      line = 1;
    };

    while (!cursor.AtEnd()) {
      const std::uint8_t opcode = cursor.Byte();
      if (opcode >= header.opcodeBase) {
        const unsigned adjusted = opcode - header.opcodeBase;
        address += (adjusted / header.lineRange) * header.minimumInstructionLength;
        line += header.lineBase + static_cast<int>(adjusted % header.lineRange);
        emitRow(false);
        continue;
      }
      switch (opcode) {
        case kExtendedOpcode: {
          const std::uint64_t length = cursor.Uleb();
          if (length == 0) {
            cursor.Fail("extended opcode of length 0");
          }
          const std::size_t next = cursor.Offset() + length;
          const std::uint8_t extended = cursor.Byte();
          if (extended == kEndSequence) {
            emitRow(true);
            resetRegisters();
          } else if (extended == kSetAddress) {
            address = cursor.Fixed(static_cast<unsigned>(std::min<std::uint64_t>(length - 1, 8)));
          } else if (extended == kDefineFile) {
            std::string name = cursor.String();
            header.files.push_back(ReadFileEntry(cursor, header, std::move(name)));
          }
          cursor.Seek(next);
          break;
        }
        case kCopy:
          emitRow(false);
          break;
        case kAdvancePc:
          address += cursor.Uleb() * header.minimumInstructionLength;
          break;
        case kAdvanceLine:
          line += cursor.Sleb();
          break;
        case kSetFile:
          file = cursor.Uleb();
          break;
        case kConstAddPc:
          address += ((255u - header.opcodeBase) / header.lineRange) * header.minimumInstructionLength;
          break;
        case kFixedAdvancePc:
          address += cursor.Fixed(2);
          break;
        case kSetColumn:
        case kNegateStatement:
        case kSetBasicBlock:
        default:
          // Column, statement and block flags do not change which line an
          // address belongs to; unknown opcodes are skipped by their lengths.
          for (unsigned argument = 0; argument < header.standardOpcodeLengths[opcode - 1]; ++argument) {
            cursor.Uleb();
          }
          break;
      }
    }
    unitStart = unitEnd;
  }
  std::stable_sort(table.ranges_.begin(), table.ranges_.end(),
                   [](const LineRange& left, const LineRange& right) { return left.begin < right.begin; });
  return table;
}

SourceLines SourceLines::FromImage(const DebugImage& image) {
  const NamedSection* section = image.Find(".debug_line");
  if (section == nullptr) {
    return {};
  }
  return Parse(section->bytes, image.Name());
}

SourceLines SourceLines::RebasedTo(std::uint32_t linkBase, std::uint32_t base) const {
  SourceLines moved = *this;
  for (LineRange& range : moved.ranges_) {
    range.begin = range.begin - linkBase + base;
    range.end = range.end - linkBase + base;
  }
  return moved;
}

std::optional<SourceLine> SourceLines::At(std::uint32_t address) const {
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                [](std::uint32_t value, const LineRange& range) { return value < range.begin; });
  if (after == ranges_.begin()) {
    return std::nullopt;
  }
  const LineRange& range = *std::prev(after);
  if (address >= range.end) {
    return std::nullopt;
  }
  return SourceLine{files_[range.fileIndex], range.line};
}

}  // namespace vorel::emulator
