/*
 * Turns a packed debug message record back into the text its format describes. RenderDebugMessage
 * walks the format once, copying plain characters and handing each '%' to ScanDirective. One
 * ArgumentReader serves both the '*' fields and the converted values, so arguments must be taken
 * strictly in format order. Convert then picks a formatter by conversion character, and those for
 * strings, GUIDs and times follow a 32-bit address through the MemoryReader. Bad input yields
 * placeholder text rather than an error.
 */
#include <algorithm>
#include <cstdio>
#include <optional>

#include "DiagnosticRecords.h"
#include "Platform/Rendering/DiagnosticText.h"
#include "Platform/Rendering/FormatDirective.h"

namespace vorel::rendering {

namespace {

constexpr std::size_t kArgumentsBegin = offsetof(DEBUG_MESSAGE_RECORD, Arguments);
constexpr std::size_t kArgumentsEnd = kArgumentsBegin + DEBUG_MESSAGE_ARGUMENT_AREA_SIZE;
constexpr std::size_t kWordSize = sizeof(std::uint32_t);
constexpr std::size_t kLongSize = sizeof(std::uint64_t);
constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kDecimalBase = 10;
// Bounds that keep a bad record or a bad address from producing endless text.
constexpr std::size_t kLongestString = 4096;
constexpr std::size_t kGuidSize = 16;
constexpr std::size_t kTimeSize = 16;
constexpr const char* kMissingArgument = "<?>";
constexpr const char* kNullAddress = "(null)";

// The first byte is the least significant: 34 12 gives 0x1234. A size above 8 would shift past the
// 64-bit value.
std::uint64_t LittleEndian(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t byte = 0; byte < size; byte++) {
    value |= std::uint64_t{bytes[byte]} << (kBitsPerByte * byte);
  }
  return value;
}

// Takes the packed arguments in order, as the module stored them.
class ArgumentReader {
 public:
  // Arguments end at the argument area's end or the record's end, whichever comes first, so format
  // bytes are not taken as arguments.
  explicit ArgumentReader(std::span<const std::uint8_t> record)
      : record_(record), end_(std::min(record.size(), kArgumentsEnd)) {}

  std::optional<std::uint64_t> Take(std::size_t size) {
    // A failed take moves the cursor to the end, so every later argument is missing too. Otherwise
    // a 4-byte argument after a missing 8-byte one could be read from the wrong place.
    if (cursor_ + size > end_) {
      cursor_ = end_;
      return std::nullopt;
    }
    const std::uint64_t value = LittleEndian(record_.data() + cursor_, size);
    cursor_ += size;
    return value;
  }

 private:
  std::span<const std::uint8_t> record_;
  std::size_t end_;
  std::size_t cursor_ = kArgumentsBegin;
};

using Directive = FormatDirective;

std::string Unreadable(std::uint32_t address) {
  char text[32];
  std::snprintf(text, sizeof text, "<unreadable 0x%08X>", address);
  return text;
}

// Characters of a zero-terminated string of `unitSize`-byte units at `address`.
std::string ReadString(const MemoryReader& memory, std::uint32_t address, std::size_t unitSize, std::size_t limit) {
  if (address == 0) {
    return kNullAddress;
  }
  std::string text;
  // The limit comes from the precision, so a precision of 0 gives an empty string without touching
  // memory.
  for (std::size_t index = 0; index < std::min(limit, kLongestString); index++) {
    std::uint8_t unit[sizeof(std::uint16_t)] = {};
    // Reading one unit at a time lets a string end right before unreadable memory. If a later unit
    // fails, the characters already read are kept; only a failure on the first one shows the
    // address.
    if (!memory || !memory(static_cast<std::uint32_t>(address + index * unitSize), unit, unitSize)) {
      return text.empty() ? Unreadable(address) : text;
    }
    const auto character = static_cast<std::uint16_t>(LittleEndian(unit, unitSize));
    if (character == 0) {
      break;
    }
    constexpr std::uint16_t kLastAscii = 0x7F;
    // UCS-2 units and bytes above 0x7F become '?', so the result is plain ASCII.
    text.push_back(character <= kLastAscii ? static_cast<char>(character) : '?');
  }
  return text;
}

std::string ReadGuid(const MemoryReader& memory, std::uint32_t address) {
  std::uint8_t bytes[kGuidSize];
  if (address == 0) {
    return kNullAddress;
  }
  if (!memory || !memory(address, bytes, sizeof bytes)) {
    return Unreadable(address);
  }
  char text[40];
  // The first three fields are little-endian numbers and the last eight bytes are printed in
  // memory order: 94 D3 65 00 at the start prints as 0065D394.
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(LittleEndian(bytes, 4)), static_cast<unsigned>(LittleEndian(bytes + 4, 2)),
                static_cast<unsigned>(LittleEndian(bytes + 6, 2)), bytes[8], bytes[9], bytes[10], bytes[11], bytes[12],
                bytes[13], bytes[14], bytes[15]);
  return text;
}

// An EFI_TIME: year (16 bits), month, day, hour, minute, second.
std::string ReadTime(const MemoryReader& memory, std::uint32_t address) {
  std::uint8_t bytes[kTimeSize];
  if (address == 0) {
    return kNullAddress;
  }
  // All 16 bytes must be readable, though only the first seven are printed.
  if (!memory || !memory(address, bytes, sizeof bytes)) {
    return Unreadable(address);
  }
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(LittleEndian(bytes, 2)),
                bytes[2], bytes[3], bytes[4], bytes[5], bytes[6]);
  return text;
}

std::string Digits(std::uint64_t value, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  // The body runs at least once, so zero gives "0". Digits come out lowest first and are inserted
  // at the front: 26 in base 16 gives "A", then "1A".
  do {
    text.insert(text.begin(), digits[value % base]);
    value /= base;
  } while (value != 0);
  return text;
}

// Width is a minimum: longer text is never cut. With width 5, "ab" gets three spaces before it, or
// after it when left is set.
std::string Pad(std::string text, const Directive& directive) {
  if (text.size() >= directive.width) {
    return text;
  }
  const std::size_t fill = directive.width - text.size();
  return directive.left ? text + std::string(fill, ' ') : std::string(fill, ' ') + text;
}

// A number: its sign or prefix, at least `precision` digits, then the width,
// filled with zeros after the sign when the zero flag asks for it.
std::string Number(std::string sign, std::string digits, const Directive& directive) {
  if (directive.precision && digits.size() < *directive.precision) {
    digits.insert(0, *directive.precision - digits.size(), '0');
  }
  // Left justification or a given precision switches zero filling off. For "%05d" and -42, the
  // sign takes one place and the digits two, so two zeros go between them: "-0042".
  const bool zeroFill = directive.zero && !directive.left && !directive.precision;
  if (zeroFill && sign.size() + digits.size() < directive.width) {
    digits.insert(0, directive.width - sign.size() - digits.size(), '0');
  }
  return Pad(sign + digits, directive);
}

std::string Decimal(std::uint64_t raw, const Directive& directive) {
  // Without the long mark only the low 32 bits count, with their sign extended: 0xFFFFFFFF becomes
  // -1.
  const std::int64_t value = directive.isLong ? static_cast<std::int64_t>(raw)
                                              : static_cast<std::int64_t>(static_cast<std::int32_t>(raw));
  const bool negative = value < 0;
  // Negating as unsigned keeps the lowest 64-bit value correct, since its magnitude does not fit a
  // signed 64-bit integer.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::string sign = negative ? "-" : directive.plus ? "+" : directive.space ? " " : "";
  return Number(sign, Digits(magnitude, kDecimalBase, false), directive);
}

// Pointers show at least 8 digits, or 16 with the long mark, whatever the precision or zero flag:
// 0x1000 prints as "0x00001000".
std::string Pointer(std::uint64_t value, const Directive& directive) {
  constexpr unsigned kHexBase = 16;
  std::string digits = Digits(value, kHexBase, true);
  const std::size_t fullWidth = 2 * (directive.isLong ? kLongSize : kWordSize);
  digits.insert(0, fullWidth - std::min(fullWidth, digits.size()), '0');
  return Pad("0x" + digits, directive);
}

std::string Character(std::uint64_t value, const Directive& directive) {
  constexpr std::uint8_t kFirstPrintable = 0x20;
  constexpr std::uint8_t kLastPrintable = 0x7E;
  const auto character = static_cast<std::uint8_t>(value);
  // Control characters become '?' as well, so a newline passed to %c does not break the line.
  const bool printable = character >= kFirstPrintable && character <= kLastPrintable;
  return Pad(std::string(1, printable ? static_cast<char>(character) : '?'), directive);
}

std::string Convert(const Directive& directive, std::uint64_t value, const MemoryReader& memory) {
  constexpr unsigned kHexBase = 16;
  const auto address = static_cast<std::uint32_t>(value);
  // For strings, precision is the most characters to read; without one the general bound applies.
  const std::size_t limit = directive.precision.value_or(kLongestString);
  switch (directive.conversion) {
    case 'd':
      return Decimal(value, directive);
    case 'x':
    case 'X': {
      const std::uint64_t number = directive.isLong ? value : static_cast<std::uint32_t>(value);
      return Number("", Digits(number, kHexBase, directive.conversion == 'X'), directive);
    }
    case 'p':
      return Pointer(value, directive);
    case 'c':
      return Character(value, directive);
    case 'a':
      return Pad(ReadString(memory, address, sizeof(std::uint8_t), limit), directive);
    case 's':
    case 'S':
      return Pad(ReadString(memory, address, sizeof(std::uint16_t), limit), directive);
    case 'g':
      return Pad(ReadGuid(memory, address), directive);
    case 't':
      return Pad(ReadTime(memory, address), directive);
    case 'r':
      return Pad(StatusName(static_cast<std::uint32_t>(value)), directive);
    default:
      return {};
  }
}

}  // namespace

std::uint32_t DebugMessageLevel(std::span<const std::uint8_t> record) {
  // A record too short for the level gives 0, which looks the same as a stored level of 0.
  return record.size() < kWordSize ? 0 : static_cast<std::uint32_t>(LittleEndian(record.data(), kWordSize));
}

std::string RenderDebugMessage(std::span<const std::uint8_t> record, const MemoryReader& memory) {
  std::string format;
  if (record.size() > DEBUG_MESSAGE_FORMAT_OFFSET) {
    const auto begin = record.begin() + DEBUG_MESSAGE_FORMAT_OFFSET;
    format.assign(begin, std::find(begin, record.end(), std::uint8_t{0}));
  }

  ArgumentReader arguments(record);
  std::string text;
  for (std::size_t at = 0; at < format.size(); at++) {
    if (format[at] != '%') {
      text.push_back(format[at]);
      continue;
    }
    const std::size_t start = at;
    Directive directive;
    // A '*' takes its word from the same reader before the value is taken, so "%*d" reads the
    // width first. A missing word counts as 0. Afterwards `at` is on the conversion character,
    // which the loop's increment steps over.
    at = ScanDirective(format, at, directive, [&arguments] {
      return static_cast<std::int32_t>(arguments.Take(DEBUG_ARGUMENT_WORD_SIZE).value_or(0));
    });
    // A directive cut off by the end of the format takes nothing and stays as written.
    if (at == format.size()) {
      text += format.substr(start);
      break;
    }
    if (directive.conversion == '%') {
      text.push_back('%');
      continue;
    }
    const std::size_t size = DirectiveArgumentSize(directive);
    if (size == 0) {
      // An unknown conversion is copied through its conversion character and takes no value, so
      // the arguments after it stay in step.
      text += format.substr(start, at - start + 1);
      continue;
    }
    const std::optional<std::uint64_t> value = arguments.Take(size);
    // The placeholder is added as it is, without the directive's width.
    text += value ? Convert(directive, *value, memory) : kMissingArgument;
  }
  return text;
}

}  // namespace vorel::rendering
