#include <algorithm>

#include "DiagnosticRecords.h"
#include "Platform/Rendering/DiagnosticText.h"

namespace vorel::rendering {

namespace {

constexpr unsigned kBitsPerByte = 8;

// The zero-terminated text that starts at `from`, ending at the record's end when
// the zero is missing; `next` is set to the byte after its zero.
std::string TextAt(std::span<const std::uint8_t> record, std::size_t from, std::size_t& next) {
  if (from >= record.size()) {
    next = record.size();
    return {};
  }
  const auto begin = record.begin() + static_cast<std::ptrdiff_t>(from);
  const auto zero = std::find(begin, record.end(), std::uint8_t{0});
  next = static_cast<std::size_t>(zero - record.begin()) + 1;
  return std::string(begin, zero);
}

}  // namespace

AssertionText DecodeAssertion(std::span<const std::uint8_t> record) {
  AssertionText text;
  const std::size_t lineOffset = offsetof(ASSERTION_RECORD, LineNumber);
  if (record.size() >= lineOffset + sizeof(std::uint32_t)) {
    for (unsigned byte = 0; byte < sizeof(std::uint32_t); byte++) {
      text.line |= std::uint32_t{record[lineOffset + byte]} << (kBitsPerByte * byte);
    }
  }
  std::size_t next = 0;
  text.file = TextAt(record, ASSERTION_RECORD_TEXT_OFFSET, next);
  text.expression = TextAt(record, next, next);
  return text;
}

std::string AssertionLine(const AssertionText& assertion) {
  return "ASSERT " + assertion.file + "(" + std::to_string(assertion.line) + "): " + assertion.expression + "\n";
}

std::string RenderAssertion(std::span<const std::uint8_t> record) { return AssertionLine(DecodeAssertion(record)); }

}  // namespace vorel::rendering
