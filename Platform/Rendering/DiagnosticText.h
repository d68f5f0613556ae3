// Text of the module's diagnostics records, as the platform's listener kept them:
// a debug message record (level, packed arguments, format) becomes the message it
// stands for, an assertion record its file, line and expression. Host C++ for 32
// and 64 bits: record bytes in, text out. String, GUID and time arguments are
// addresses in the reporting machine's memory, read through a MemoryReader (the
// process itself natively, guest memory in the emulator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vorel::rendering {

// Copies `size` bytes at `address` of the reporting machine into `bytes`; false
// when that memory cannot be read.
using MemoryReader = std::function<bool(std::uint32_t address, std::uint8_t* bytes, std::size_t size)>;

struct AssertionText {
  std::string file;
  std::uint32_t line = 0;
  std::string expression;

  bool operator==(const AssertionText&) const = default;
};

// The message text: the format with each directive replaced by its argument.
// Supported: %a (ASCII string), %s/%S (UCS-2 string), %c, %d, %x, %X, %p, %r
// (status name), %g (GUID), %t (time), %%, with '-', '+', ' ', '0', width,
// precision, '*' and the long mark. Other conversions take no argument and stay
// as written. A record too short for its arguments shows "<?>" where they lack.
std::string RenderDebugMessage(std::span<const std::uint8_t> record, const MemoryReader& memory);

// The error level at offset 0 of a debug message record (0 for a short record).
std::uint32_t DebugMessageLevel(std::span<const std::uint8_t> record);

// File, line and expression of an assertion record; a field the record does not
// hold is empty (or 0).
AssertionText DecodeAssertion(std::span<const std::uint8_t> record);

// "ASSERT <file>(<line>): <expression>\n"
std::string AssertionLine(const AssertionText& assertion);
std::string RenderAssertion(std::span<const std::uint8_t> record);

// The name of an EFI_STATUS, as %r shows it ("EFI_SUCCESS", ...), or its value
// in hexadecimal when it has none.
std::string StatusName(std::uint32_t status);

}  // namespace vorel::rendering
