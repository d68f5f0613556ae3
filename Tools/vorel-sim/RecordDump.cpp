#include "Tools/vorel-sim/RecordDump.h"

#include <fmt/format.h>

#include "RecordLayout.h"
#include "Tools/vorel-sim/HexDigit.h"
#include "Tools/vorel-sim/TextStyle.h"

namespace vorel::sim {

namespace {

constexpr std::size_t kTagAndHeader = EVENT_RECORD_TAG_SIZE + EVENT_HEADER_SIZE;
constexpr std::size_t kLengthAt = EVENT_RECORD_TAG_SIZE + EVENT_HEADER_LENGTH_OFFSET;
constexpr std::size_t kMarkerAt = EVENT_RECORD_TAG_SIZE + EVENT_HEADER_MARKER_OFFSET;
constexpr unsigned kBitsPerByte = 8;
constexpr char kComment = '#';

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The bytes one line spells, and its number.
struct LineBytes {
  std::size_t line = 0;
  std::vector<std::uint8_t> bytes;
};

std::string Printed(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F ? fmt::format("'{}'", c) : fmt::format("byte 0x{:02X}", byte);
}

LineBytes ReadLine(std::string_view text, std::size_t line, const std::string& source) {
  LineBytes read{line, {}};
  int pending = -1;
  std::size_t digits = 0;
  for (std::size_t column = 0; column < text.size(); column++) {
    const char c = text[column];
    if (c == kComment) {
      break;
    }
    if (IsBlank(c)) {
      continue;
    }
    const int value = HexDigitValue(c);
    if (value < 0) {
      throw DumpError(fmt::format("{}:{}:{}: {} is not a hex digit", source, line, column + 1, Printed(c)));
    }
    digits++;
    if (pending < 0) {
      pending = value;
    } else {
      read.bytes.push_back(static_cast<std::uint8_t>(pending << 4 | value));
      pending = -1;
    }
  }
  if (pending >= 0) {
    throw DumpError(fmt::format("{}:{}: {} hex digits, an odd number: each byte is two digits", source, line, digits));
  }
  return read;
}

std::vector<LineBytes> ReadLines(std::string_view text, const std::string& source) {
  std::vector<LineBytes> lines;
  std::size_t number = 1;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    LineBytes line = ReadLine(text.substr(0, end), number, source);
    if (!line.bytes.empty()) {
      lines.push_back(std::move(line));
    }
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
    number++;
  }
  return lines;
}

std::size_t LengthField(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::size_t{bytes[at + kLengthAt]} | std::size_t{bytes[at + kLengthAt + 1]} << kBitsPerByte;
}

// The record at `at` of `bytes`: its size as its Length gives it, checked
// against what is there; `available` is how many of the bytes from `at` are its.
std::size_t CheckedRecordSize(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t available,
                              const std::string& where) {
  if (available < kTagAndHeader) {
    throw DumpError(fmt::format("{}: {}, shorter than a tag and header ({} bytes)", where,
                                Counted(available, "byte"), kTagAndHeader));
  }
  const std::size_t length = LengthField(bytes, at);
  if (length < EVENT_HEADER_SIZE) {
    throw DumpError(fmt::format("{}: its Length {} is shorter than the {}-byte header", where, length,
                                EVENT_HEADER_SIZE));
  }
  const std::size_t size = EVENT_RECORD_TAG_SIZE + length;
  if (size > available) {
    throw DumpError(fmt::format("{}: its Length {} needs {} bytes with the tag, only {} there", where, length,
                                size, Counted(available, "is", "are")));
  }
  if (bytes[at + kMarkerAt] != EVENT_HEADER_MARKER) {
    throw DumpError(fmt::format("{}: marker 0x{:02X} where a header has {}", where, bytes[at + kMarkerAt],
                                EVENT_HEADER_MARKER));
  }
  return size;
}

std::string Where(const std::string& source, std::size_t number, std::size_t line, std::size_t offset) {
  return fmt::format("{}:{}: record {} (offset 0x{:X})", source, line, number, offset);
}

}  // namespace

std::vector<DumpedRecord> ReadRecordDump(std::string_view text, DumpLayout layout, const std::string& source) {
  const std::vector<LineBytes> lines = ReadLines(text, source);
  std::vector<DumpedRecord> records;
  if (layout == DumpLayout::kOnePerLine) {
    std::size_t offset = 0;
    for (const LineBytes& line : lines) {
      const std::string where = Where(source, records.size() + 1, line.line, offset);
      // A record of its tag alone is what the module logs when no header is copied.
      if (line.bytes.size() != EVENT_RECORD_TAG_SIZE) {
        const std::size_t size = CheckedRecordSize(line.bytes, 0, line.bytes.size(), where);
        if (size != line.bytes.size()) {
          throw DumpError(fmt::format("{}: {} after the end its Length gives ({} bytes)", where,
                                      Counted(line.bytes.size() - size, "byte"), size));
        }
      }
      records.push_back({line.line, offset, line.bytes});
      offset += line.bytes.size();
    }
    return records;
  }
  // One stream: each byte remembers its line, so that an error points at it.
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> lineOf;
  for (const LineBytes& line : lines) {
    bytes.insert(bytes.end(), line.bytes.begin(), line.bytes.end());
    lineOf.insert(lineOf.end(), line.bytes.size(), line.line);
  }
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string where = Where(source, records.size() + 1, lineOf[at], at);
    const std::size_t size = CheckedRecordSize(bytes, at, bytes.size() - at, where);
    records.push_back({lineOf[at], at, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + size))});
    at += size;
  }
  return records;
}

}  // namespace vorel::sim
