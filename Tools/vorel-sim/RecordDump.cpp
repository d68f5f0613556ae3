/*
 * Turns written-down event records back into bytes and checks their structure. ReadRecordDump asks
 * FormOf which notation the text uses; the reader for that notation yields bytes with their source
 * position, and WholeRecords, ConcatenatedRecords or JsonRecords make DumpedRecords of them.
 * CheckedRecordSize is the gate these share: it makes sure a header is there before Length and
 * marker are read, and its result bounds the later copies. The first problem met is thrown as a
 * DumpError, so a caller gets the complete list or none of it.
 */
#include "Tools/vorel-sim/RecordDump.h"

#include <fmt/format.h>

#include <optional>

#include "RecordLayout.h"
#include "Tools/vorel-sim/HexDigit.h"
#include "Tools/vorel-sim/RecordDumpJson.h"
#include "Tools/vorel-sim/TextReport.h"
#include "Tools/vorel-sim/TextStyle.h"

namespace vorel::sim {

namespace {

constexpr std::size_t kTagAndHeader = EVENT_RECORD_TAG_SIZE + EVENT_HEADER_SIZE;
// Counted from the start of a record, tag included, whereas the EVENT_HEADER offsets count from
// the header.
constexpr std::size_t kLengthAt = EVENT_RECORD_TAG_SIZE + EVENT_HEADER_LENGTH_OFFSET;
constexpr std::size_t kMarkerAt = EVENT_RECORD_TAG_SIZE + EVENT_HEADER_MARKER_OFFSET;
constexpr unsigned kBitsPerByte = 8;
constexpr char kComment = '#';
constexpr char kJsonOpening = '{';
// A dump row: at least four offset digits, two blanks, then at most 16 digit pairs.
constexpr std::size_t kOffsetDigits = 4;
constexpr std::size_t kRowBytes = 16;
constexpr std::string_view kRowGap = "  ";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Place(const std::string& source, std::size_t line, std::size_t column) {
  return fmt::format("{}:{}:{}", source, line, column);
}

// One line of the text, its number and where it starts.
struct TextLine {
  std::string_view text;
  std::size_t number = 0;
};

// The lines are views into `text`, which must outlive them. Text ending in a newline gives one
// more, empty line ("a\n" gives "a" and ""), and a '\r' before the newline stays in the line,
// where IsBlank passes over it.
std::vector<TextLine> SplitLines(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t number = 1;
  while (true) {
    const std::size_t end = text.find('\n');
    lines.push_back({text.substr(0, end), number++});
    if (end == std::string_view::npos) {
      return lines;
    }
    text.remove_prefix(end + 1);
  }
}

// The bytes a line (or a run of rows) spells, and where the first is written.
struct SpelledBytes {
  std::size_t line = 0;
  std::size_t column = 0;
  std::vector<std::uint8_t> bytes;
  // The column of each byte's first digit, for a line of plain hex.
  std::vector<std::size_t> columns;
};

std::string Printed(char c) {
  // Plain char may be signed, so a byte such as 0xE9 would be negative; as unsigned char it
  // compares and prints as 233.
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F ? fmt::format("'{}'", c) : fmt::format("byte 0x{:02X}", byte);
}

// Pairs up digits whatever blanks lie between them: "b f01" gives bf 01. `pending` holds a first
// digit until its partner comes, -1 when there is none. A line of blanks or a comment alone comes
// back without bytes and with column 0, which real columns, counted from 1, never use.
SpelledBytes ReadHexLine(const TextLine& line, const std::string& source) {
  SpelledBytes read{line.number, 0, {}, {}};
  int pending = -1;
  std::size_t pendingColumn = 0;
  std::size_t digits = 0;
  for (std::size_t at = 0; at < line.text.size(); at++) {
    const char c = line.text[at];
    if (c == kComment) {
      break;
    }
    if (IsBlank(c)) {
      continue;
    }
    const int value = HexDigitValue(c);
    if (value < 0) {
      throw DumpError(fmt::format("{}: {} is not a hex digit", Place(source, line.number, at + 1), Printed(c)));
    }
    digits++;
    if (pending < 0) {
      pending = value;
      pendingColumn = at + 1;
      if (read.column == 0) {
        read.column = pendingColumn;
      }
    } else {
      read.bytes.push_back(static_cast<std::uint8_t>(pending << 4 | value));
      read.columns.push_back(pendingColumn);
      pending = -1;
    }
  }
  // A pair cannot run on into the next line, so a digit left over here is an error, placed at that
  // digit.
  if (pending >= 0) {
    throw DumpError(fmt::format("{}: {} hex digits, an odd number: each byte is two digits, this one has one",
                                Place(source, line.number, pendingColumn), digits));
  }
  return read;
}

// A row of a text dump: its offset and bytes, when the line is one.
struct DumpRow {
  std::size_t offset = 0;
  SpelledBytes bytes;
};

// Gives 0 to 255, or -1 when two hex digits do not follow at `at`, the end of the text included.
int PairValue(std::string_view text, std::size_t at) {
  if (at + 2 > text.size()) {
    return -1;
  }
  const int high = HexDigitValue(text[at]);
  const int low = HexDigitValue(text[at + 1]);
  return high < 0 || low < 0 ? -1 : high << 4 | low;
}

// Accepts a line only if it is a row from end to end, and otherwise returns nullopt instead of
// throwing, because a text dump is full of headings and fields that are simply not rows.
std::optional<DumpRow> ReadDumpRow(const TextLine& line) {
  std::string_view text = line.text;
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) {
    at++;
  }
  DumpRow row;
  std::size_t digits = 0;
  for (; at < text.size() && HexDigitValue(text[at]) >= 0; at++, digits++) {
    // Eight digits fill a 32-bit offset; a ninth means the line is a run of plain hex rather than
    // an offset.
    if (digits == 2 * sizeof(std::uint32_t)) {
      return std::nullopt;
    }
    row.offset = row.offset << 4 | static_cast<std::size_t>(HexDigitValue(text[at]));
  }
  // The two blanks tell an offset from plain hex written in groups: "0000  bf 01" is a row, "0000
  // bf 01" is not. WriteHexRows in RecordText.cpp writes exactly this gap.
  if (digits < kOffsetDigits || text.substr(at, kRowGap.size()) != kRowGap) {
    return std::nullopt;
  }
  at += kRowGap.size();
  row.bytes = {line.number, at + 1, {}, {}};
  while (true) {
    const int value = PairValue(text, at);
    // A 17th pair, or anything after the gap that is not a pair, disqualifies the whole line.
    if (value < 0 || row.bytes.bytes.size() == kRowBytes) {
      return std::nullopt;
    }
    row.bytes.bytes.push_back(static_cast<std::uint8_t>(value));
    at += 2;
    if (at == text.size()) {
      return row;
    }
    if (text[at] != ' ') {
      return std::nullopt;
    }
    at++;
  }
}

// A text dump's records: each a run of rows from offset 0000 on, every row
// continuing where the one above it ended.
std::vector<SpelledBytes> ReadDumpRows(const std::vector<TextLine>& lines, const std::string& source) {
  std::vector<SpelledBytes> records;
  bool open = false;
  for (const TextLine& line : lines) {
    const std::optional<DumpRow> row = ReadDumpRow(line);
    if (!row) {
      // A line that is no row closes the record, so a following row must start a new one at offset
      // 0000.
      open = false;
      continue;
    }
    // Offset 0 begins a new record even directly below another record's rows, with no heading
    // between them.
    if (row->offset == 0) {
      records.push_back(row->bytes);
      open = true;
      continue;
    }
    const std::size_t expected = open ? records.back().bytes.size() : 0;
    // Only a full row may be continued. After 16 + 5 bytes the record is 0x15 long, and a row at
    // 0015 is refused although its offset matches, since the short row above it was the last.
    if (!open || row->offset != expected || expected % kRowBytes != 0) {
      throw DumpError(fmt::format("{}: a row at offset 0x{:04X} where {}: a row is missing or out of place",
                                  Place(source, line.number, row->bytes.column), row->offset,
                                  open ? fmt::format("0x{:04X} comes next", expected)
                                       : std::string("a record starts with 0000")));
    }
    records.back().bytes.insert(records.back().bytes.end(), row->bytes.bytes.begin(), row->bytes.bytes.end());
  }
  return records;
}

// Low byte first: 34 01 reads as 0x0134. Both bytes must exist, which CheckedRecordSize ensures
// before calling.
std::size_t LengthField(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::size_t{bytes[at + kLengthAt]} | std::size_t{bytes[at + kLengthAt + 1]} << kBitsPerByte;
}

// The record at `at` of `bytes`: its size as its Length gives it, checked
// against what is there; `available` is how many of the bytes from `at` are its.
std::size_t CheckedRecordSize(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t available,
                              const std::string& where) {
  // Has to come first: the Length and marker read below lie within these bytes.
  if (available < kTagAndHeader) {
    throw DumpError(fmt::format("{}: {}, shorter than a tag and header ({} bytes)", where,
                                Counted(available, "byte"), kTagAndHeader));
  }
  const std::size_t length = LengthField(bytes, at);
  if (length < EVENT_HEADER_SIZE) {
    throw DumpError(fmt::format("{}: its Length {} is shorter than the {}-byte header", where, length,
                                EVENT_HEADER_SIZE));
  }
  // Length counts header and payload but not the tag, so the tag is added to get the record's full
  // size.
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

std::string RecordWhere(const std::string& place, std::size_t number, std::size_t offset) {
  return fmt::format("{}: record {} (offset 0x{:X})", place, number, offset);
}

// A record given whole (a line, a run of rows, a JSON value): a tag alone, or
// exactly as long as its Length says.
void CheckWholeRecord(const std::vector<std::uint8_t>& bytes, const std::string& where) {
  // A record of its tag alone is what the module logs when no header is copied.
  if (bytes.size() == EVENT_RECORD_TAG_SIZE) {
    return;
  }
  // Bytes shorter than tag and header, such as an empty "bytes" string in JSON, are refused in
  // this call; bytes beyond the returned size are refused below.
  const std::size_t size = CheckedRecordSize(bytes, 0, bytes.size(), where);
  if (size != bytes.size()) {
    throw DumpError(fmt::format("{}: {} after the end its Length gives ({} bytes)", where,
                                Counted(bytes.size() - size, "byte"), size));
  }
}

// Records each given whole, one after another.
std::vector<DumpedRecord> WholeRecords(const std::vector<SpelledBytes>& spelled, const std::string& source) {
  std::vector<DumpedRecord> records;
  std::size_t offset = 0;
  for (const SpelledBytes& record : spelled) {
    const std::string place = Place(source, record.line, record.column);
    // The number and offset describe the record about to be added, so both are taken before
    // `records` and `offset` move on.
    CheckWholeRecord(record.bytes, RecordWhere(place, records.size() + 1, offset));
    records.push_back({place, record.line, offset, record.bytes});
    offset += record.bytes.size();
  }
  return records;
}

std::vector<DumpedRecord> ConcatenatedRecords(const std::vector<SpelledBytes>& lines, const std::string& source) {
  // One stream: each byte remembers its line and column, so that a record names where it starts.
  std::vector<std::uint8_t> bytes;
  // Runs parallel to `bytes`, which holds because ReadHexLine stores a column with each byte. Dump
  // rows carry no columns, so they must not be passed here.
  std::vector<std::pair<std::size_t, std::size_t>> placeOf;
  for (const SpelledBytes& line : lines) {
    bytes.insert(bytes.end(), line.bytes.begin(), line.bytes.end());
    for (const std::size_t column : line.columns) {
      placeOf.emplace_back(line.line, column);
    }
  }
  std::vector<DumpedRecord> records;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string place = Place(source, placeOf[at].first, placeOf[at].second);
    // A record may run across line ends. A tag alone is not accepted here: in a stream nothing
    // would tell where it ends and the next record starts.
    const std::size_t size = CheckedRecordSize(bytes, at, bytes.size() - at, RecordWhere(place, records.size() + 1, at));
    records.push_back({place, placeOf[at].first, at,
                       std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + size))});
    // The size is at least a tag and header, so the loop moves forward on each pass.
    at += size;
  }
  return records;
}

std::vector<DumpedRecord> JsonRecords(std::string_view text, const std::string& source) {
  std::vector<DumpedRecord> records;
  std::size_t offset = 0;
  for (JsonRecordBytes& record : ReadJsonRecords(text, source)) {
    const std::string place = source + ":" + record.pointer;
    CheckWholeRecord(record.bytes, RecordWhere(place, records.size() + 1, offset));
    offset += record.bytes.size();
    // `offset` has already been advanced, so the size is subtracted to get back to the start.
    // Braced initializers run left to right, so size() is read before the vector is moved out.
    records.push_back({place, std::nullopt, offset - record.bytes.size(), std::move(record.bytes)});
  }
  return records;
}

}  // namespace

// JSON is tried first, on the first non-blank character. A row at another offset does not decide
// the form; it takes one at 0000 or a summary line.
DumpForm FormOf(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == kJsonOpening) {
    return DumpForm::kJson;
  }
  for (const TextLine& line : SplitLines(text)) {
    const std::optional<DumpRow> row = ReadDumpRow(line);
    if ((row && row->offset == 0) || line.text.starts_with(kSummaryOpening)) {
      return DumpForm::kTextDump;
    }
  }
  return DumpForm::kPlainHex;
}

std::vector<DumpedRecord> ReadRecordDump(std::string_view text, DumpLayout layout, const std::string& source) {
  switch (FormOf(text)) {
    case DumpForm::kJson:
      return JsonRecords(text, source);
    case DumpForm::kTextDump:
      return WholeRecords(ReadDumpRows(SplitLines(text), source), source);
    case DumpForm::kPlainHex:
      break;
  }
  // `layout` matters only from here on. Lines without bytes are dropped first, since WholeRecords
  // would take each as a record and refuse it as too short.
  std::vector<SpelledBytes> lines;
  for (const TextLine& line : SplitLines(text)) {
    if (SpelledBytes read = ReadHexLine(line, source); !read.bytes.empty()) {
      lines.push_back(std::move(read));
    }
  }
  return layout == DumpLayout::kOnePerLine ? WholeRecords(lines, source) : ConcatenatedRecords(lines, source);
}

}  // namespace vorel::sim
