/*
 * Formats event records for reading. WriteRecordText is the main path: it decodes the bytes with
 * ReadEventRecord, writes whichever of tag, header and payload the view holds, and ends with the
 * raw bytes through WriteHexRows, even when the header is missing or cut short. The remaining
 * functions format single values, such as a time stamp or a payload. Nothing here rejects a
 * malformed record; it is shown as far as it goes.
 */
#include "Tools/vorel-sim/RecordText.h"

#include <fmt/format.h>

#include <algorithm>

#include "RecordLayout.h"

namespace vorel::sim {

namespace {

constexpr std::size_t kHexBytesPerLine = 16;
// Bytes of a payload shown as text; the hex rows show every byte.
constexpr std::size_t kPayloadPreviewLength = 48;
constexpr unsigned kYearsPerCentury = 100;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;

bool Printable(std::uint8_t byte) { return byte >= kFirstPrintable && byte <= kLastPrintable; }

}  // namespace

std::string DataTypeName(std::uint8_t dataType) {
  switch (dataType) {
    case VOREL_DATA_TYPE_TABLE_TEXT:
      return "table text";
    case VOREL_DATA_TYPE_SIZED:
      return "sized payload";
    case VOREL_DATA_TYPE_TEXT:
      return "text payload";
    default:
      return "no payload";
  }
}

std::string StampText(const EventStamp& stamp) {
  if (stamp == EventStamp{}) {
    return "00 00 00 00 00 00  (zero)";
  }
  // Century and year are separate binary bytes: 0x14 and 0x1A are 20 and 26, giving 20 * 100 + 26
  // = 2026.
  const unsigned year = stamp[0] * kYearsPerCentury + stamp[1];
  return fmt::format("{:02X} {:02X} {:02X} {:02X} {:02X} {:02X}  {:04}-{:02}-{:02} {:02}:{:02}", stamp[0], stamp[1],
                     stamp[2], stamp[3], stamp[4], stamp[5], year, stamp[2], stamp[3], stamp[4], stamp[5]);
}

// ReadDumpRow in RecordDump.cpp reads these rows back. It needs the offset of at least four
// digits, the two blanks after it (one written here, one before the first byte), single blanks
// between bytes and at most 16 bytes, so change both together. Empty input writes no row.
void WriteHexRows(TextOut out, std::span<const std::uint8_t> bytes, std::string_view indent) {
  for (std::size_t line = 0; line < bytes.size(); line += kHexBytesPerLine) {
    fmt::format_to(out, "{}{:04X} ", indent, line);
    for (std::size_t at = line; at < bytes.size() && at < line + kHexBytesPerLine; at++) {
      fmt::format_to(out, " {:02x}", bytes[at]);
    }
    fmt::format_to(out, "\n");
  }
}

// `limit` counts bytes taken from the input, not characters written: a byte 0x01 uses up one but
// prints as the four characters \x01. Quotes and backslashes are escaped so that the closing quote
// stays unambiguous.
std::string QuotedPreview(std::span<const std::uint8_t> bytes, std::size_t limit) {
  std::string text = "\"";
  for (std::size_t at = 0; at < bytes.size() && at < limit; at++) {
    const std::uint8_t byte = bytes[at];
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (Printable(byte)) {
      text += static_cast<char>(byte);
    } else if (byte == 0) {
      text += "\\0";
    } else {
      text += fmt::format("\\x{:02x}", byte);
    }
  }
  text += "\"";
  if (bytes.size() > limit) {
    text += fmt::format(" (the first {} of {} bytes)", limit, bytes.size());
  }
  return text;
}

// Takes printable text followed by nothing but zeros: 41 42 00 00 gives "AB", and 41 42 without a
// zero does too. 41 00 42 gives nullopt, as does an empty payload or one starting with a zero.
std::optional<std::string> PayloadText(std::span<const std::uint8_t> payload) {
  const auto end = std::find(payload.begin(), payload.end(), std::uint8_t{0});
  if (end == payload.begin() || !std::all_of(payload.begin(), end, Printable) ||
      !std::all_of(end, payload.end(), [](std::uint8_t byte) { return byte == 0; })) {
    return std::nullopt;
  }
  return std::string(payload.begin(), end);
}

std::string LogCallHeading(std::size_t number, std::uint32_t kind, std::size_t size) {
  return fmt::format("record {}: Log(kind {}, {})", number, kind, Counted(size, "byte"));
}

void WriteRecordText(TextOut out, std::string_view heading, std::span<const std::uint8_t> bytes,
                     const TextStyle& style) {
  fmt::format_to(out, "  {}\n", style.Paint(Tone::kHeading, heading));
  const EventRecordView view = ReadEventRecord(bytes);
  if (view.tag) {
    fmt::format_to(out, "    tag         0x{:04X}\n", *view.tag);
  }
  if (view.header) {
    const EventHeaderView& header = *view.header;
    // Length comes from the record and may be smaller than a header; the unsigned subtraction
    // would then wrap to a huge count, so 0 is shown.
    const std::size_t payloadBytes = header.length >= rendering::kEventHeaderSize ? header.length - rendering::kEventHeaderSize : 0;
    fmt::format_to(out, "    length      {} (header and {})\n", header.length, Counted(payloadBytes, "payload byte"));
    fmt::format_to(out, "    value       0x{:08X}\n", header.statusCodeValue);
    fmt::format_to(out, "    marker      {}\n", header.marker);
    fmt::format_to(out, "    severity    0x{:02X}\n", header.severity);
    fmt::format_to(out, "    class       0x{:04X}\n", header.eventClass);
    fmt::format_to(out, "    code        0x{:04X}\n", header.eventCode);
    fmt::format_to(out, "    first time  {}\n", StampText(header.firstTime));
    fmt::format_to(out, "    last time   {}\n", StampText(header.lastTime));
    fmt::format_to(out, "    count       {}\n", header.count);
    if (view.payload.empty()) {
      fmt::format_to(out, "    payload     none\n");
    } else {
      fmt::format_to(out, "    payload     {}  {}\n", Counted(view.payload.size(), "byte"),
                     QuotedPreview(view.payload, kPayloadPreviewLength));
    }
  } else if (bytes.size() <= rendering::kRecordTagSize) {
    fmt::format_to(out, "    header      none: the tag alone was copied\n");
  } else {
    // More than a tag is present on this branch, so the subtraction cannot wrap.
    fmt::format_to(out, "    header      cut short: {} of its {} bytes\n", bytes.size() - rendering::kRecordTagSize,
                   rendering::kEventHeaderSize);
  }
  fmt::format_to(out, "    bytes\n");
  WriteHexRows(out, bytes, "      ");
}

}  // namespace vorel::sim
