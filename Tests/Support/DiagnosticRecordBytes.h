// Debug message and assertion records written out by hand from their layout, to
// compare with the records the module reports and to feed the renderer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tests/Support/ByteStrings.h"

namespace vorel::test {

// Argument values with their stored sizes (4 or 8 bytes each).
using ArgumentValues = std::vector<std::pair<std::uint64_t, std::size_t>>;

// The arguments packed back to back, each little-endian in its size.
inline Bytes PackedArguments(const ArgumentValues& arguments) {
  Bytes bytes;
  for (const auto& [value, size] : arguments) {
    AppendLittleEndian(bytes, value, size);
  }
  return bytes;
}

// Level, the argument bytes, zeros up to offset 100, the format and its zero.
inline Bytes DebugMessageRecordBytes(std::uint32_t level, const Bytes& arguments, const std::string& format) {
  constexpr std::size_t kFormatOffset = 100;
  Bytes record;
  AppendLittleEndian(record, level, sizeof level);
  record.insert(record.end(), arguments.begin(), arguments.end());
  record.resize(kFormatOffset, 0);
  record.insert(record.end(), format.begin(), format.end());
  record.push_back(0);
  return record;
}

// Zeros for the unused head, the line at offset 20, then each text with its zero
// from offset 32.
inline Bytes AssertionRecordBytes(std::uint32_t line, const std::string& file, const std::string& expression) {
  constexpr std::size_t kLineOffset = 20;
  constexpr std::size_t kFileOffset = 32;
  Bytes record(kLineOffset, 0);
  AppendLittleEndian(record, line, sizeof line);
  record.resize(kFileOffset, 0);
  record.insert(record.end(), file.begin(), file.end());
  record.push_back(0);
  record.insert(record.end(), expression.begin(), expression.end());
  record.push_back(0);
  return record;
}

}  // namespace vorel::test
