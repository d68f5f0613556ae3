/*
 * Checks that packed debug-message and assertion records turn into the right readable text. A
 * message test builds a record from a format and its arguments, passes it to RenderDebugMessage
 * with a reader over a small sparse memory, and compares the result. Arguments that are addresses
 * are followed through that reader, so the fixture fills fixed addresses before the test body
 * runs. Assertion records carry their strings inside themselves and need no reader.
 */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Rendering/DiagnosticText.h"
#include "Tests/Support/NativeMachine.h"
#include "Tests/Support/ByteStrings.h"
#include "Tests/Support/DiagnosticRecordBytes.h"

namespace vorel::test {
namespace {

using rendering::RenderAssertion;
using rendering::RenderDebugMessage;

// A small memory of the reporting machine: strings, a GUID and a time at fixed addresses.
class GuestMemory {
 public:
  void Put(std::uint32_t address, const Bytes& bytes) {
    for (std::size_t index = 0; index < bytes.size(); index++) {
      bytes_[address + static_cast<std::uint32_t>(index)] = bytes[index];
    }
  }
  // The zero goes in right after the text, and the address after it stays unmapped, so a renderer
  // that runs past the terminator gets a failed read.
  void PutText(std::uint32_t address, const std::string& text) {
    Put(address, Bytes(text.begin(), text.end()));
    Put(address + static_cast<std::uint32_t>(text.size()), {0});
  }
  // The returned function holds a pointer to this object, so it must not outlive it. One address
  // that was never put makes the whole read fail, although bytes before it may already be in out.
  rendering::MemoryReader Reader() const {
    return [this](std::uint32_t address, std::uint8_t* out, std::size_t size) {
      for (std::size_t index = 0; index < size; index++) {
        const auto found = bytes_.find(address + static_cast<std::uint32_t>(index));
        if (found == bytes_.end()) {
          return false;
        }
        out[index] = found->second;
      }
      return true;
    };
  }

 private:
  std::map<std::uint32_t, std::uint8_t> bytes_;
};

// A debug message record as the module builds it: level, arguments (each a
// (value, size) pair), zeros to offset 100, the format and its zero.
Bytes MessageRecord(const std::string& format, const std::vector<std::pair<std::uint64_t, std::size_t>>& arguments,
                    std::uint32_t level = 0x40) {
  return DebugMessageRecordBytes(level, PackedArguments(arguments), format);
}

// Argument sizes in bytes. The long mark widens integers to 8, but the cases for %lc and %ls still
// pack 4.
constexpr std::size_t W = 4;
constexpr std::size_t L = 8;

class DiagnosticTextTest : public ::testing::Test {
 protected:
  DiagnosticTextTest() {
    memory.PutText(0x1000, "VorelEventWorkerPeiDriverEntryPoint");
    memory.PutText(0x2000, "abcdef");
    // UTF-16 text, low byte first, with a two-byte zero at its end.
    memory.Put(0x3000, {'W', 0, 'i', 0, 'd', 0, 'e', 0, 0, 0});
    // The first three GUID fields are stored low byte first, so 64 D7 1B 41 prints as 411BD764;
    // the last eight bytes print in memory order.
    memory.Put(0x4000, {0x64, 0xD7, 0x1B, 0x41, 0x67, 0x40, 0x32, 0x13, 0x7B, 0xF0, 0x9C, 0x88, 0x00, 0x22, 0x5A, 0x3D});
    // The year is low byte first: EA 07 is 0x07EA, or 2026. Month, day, hour, minute and second
    // follow as one byte each.
    memory.Put(0x5000, {0xEA, 0x07, 12, 23, 0, 39, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  GuestMemory memory;
};

TEST_F(DiagnosticTextTest, EachConversionRendersItsPackedArgument) {
  struct Case {
    const char* format;
    std::vector<std::pair<std::uint64_t, std::size_t>> arguments;
    const char* text;
  };
  // Zero fill goes after the sign and the sign counts toward the width, so -42 under %06d is
  // -00042. Left justification wins over zero fill: %-08.3lx makes 0x1F into 01f and pads it on
  // the right with blanks. Unsupported or cut-off directives come out as written.
  const Case cases[] = {
      {"%a\n", {{0x1000, W}}, "VorelEventWorkerPeiDriverEntryPoint\n"},
      {"[%d]", {{0xFFFFFFF9, W}}, "[-7]"},
      {"[%ld]", {{0xFFFFFFFFFFFFFFF9ull, L}}, "[-7]"},
      {"%d%lx", {{12, W}, {0x1122334455667788ull, L}}, "121122334455667788"},
      {"%x %X", {{0xBEEF, W}, {0xBEEF, W}}, "beef BEEF"},
      {"%p", {{0x1234, W}}, "0x00001234"},
      {"%r", {{0x80000003, W}}, "EFI_UNSUPPORTED"},
      {"%r", {{0xA0000002, W}}, "EFI_NOT_AVAILABLE_YET"},
      {"%r", {{0, W}}, "EFI_SUCCESS"},
      {"%r", {{0x8000FFFF, W}}, "0x8000FFFF"},
      {"%c%c", {{'o', W}, {'k', W}}, "ok"},
      {"%s", {{0x3000, W}}, "Wide"},
      {"%g", {{0x4000, W}}, "411BD764-4067-1332-7BF0-9C8800225A3D"},
      {"%t", {{0x5000, W}}, "2026-12-23 00:39:14"},
      {"[%08x]", {{0xABC, W}}, "[00000abc]"},
      {"[%-6d]", {{42, W}}, "[42    ]"},
      {"[%6d]", {{-42u, W}}, "[   -42]"},
      {"[%06d]", {{-42u, W}}, "[-00042]"},
      {"[%+d][% d]", {{5, W}, {5, W}}, "[+5][ 5]"},
      {"[%.3d]", {{7, W}}, "[007]"},
      {"[%-08.3lx]", {{0x1F, L}}, "[01f     ]"},
      {"[%.3a]", {{0x2000, W}}, "[abc]"},
      {"[%8a]", {{0x2000, W}}, "[  abcdef]"},
      {"[%*d]", {{5, W}, {42, W}}, "[   42]"},
      {"[%-*d]", {{4, W}, {42, W}}, "[42  ]"},
      {"[%*lx]", {{4, W}, {0xAB, L}}, "[  ab]"},
      {"[%l*x]", {{4, W}, {0xAB, L}}, "[  ab]"},
      {"[%.*a]", {{2, W}, {0x2000, W}}, "[ab]"},
      {"100%%d", {}, "100%d"},
      {"%u %i %#x", {}, "%u %i %#x"},
      {"%lc%ls", {{'Z', W}, {0x3000, W}}, "ZWide"},
      {"tail %", {}, "tail %"},
      {"tail %l", {}, "tail %l"},
      {"tail %*", {{3, W}}, "tail %*"},
      {"%a", {{0, W}}, "(null)"},
      {"%a", {{0x9000, W}}, "<unreadable 0x00009000>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(RenderDebugMessage(MessageRecord(c.format, c.arguments), memory.Reader()), c.text);
  }
}

TEST_F(DiagnosticTextTest, ArgumentsBeyondTheAreaShowAsMissing) {
  std::string format;
  std::vector<std::pair<std::uint64_t, std::size_t>> arguments;
  // The area from the 4-byte level to offset 100 holds 96 bytes, which is exactly 24 four-byte
  // arguments; the 25th %d finds nothing.
  for (int index = 0; index < 24; index++) {
    format += "%d,";
    arguments.push_back({static_cast<std::uint64_t>(index), W});
  }
  format += "%d";
  const std::string text = RenderDebugMessage(MessageRecord(format, arguments), memory.Reader());
  EXPECT_EQ(text.substr(0, 10), "0,1,2,3,4,");
  EXPECT_EQ(text.substr(text.size() - 9), "22,23,<?>");
}

TEST_F(DiagnosticTextTest, RecordsTooShortForTheirPartsRenderWithoutThem) {
  EXPECT_EQ(RenderDebugMessage(Bytes{0x40, 0, 0, 0}, memory.Reader()), "");
  // The level is read low byte first and needs four bytes; a shorter record gives 0.
  EXPECT_EQ(rendering::DebugMessageLevel(Bytes{0x46, 0, 0, 0x80}), 0x80000046u);
  EXPECT_EQ(rendering::DebugMessageLevel(Bytes{0x46}), 0u);
  // A null reader is accepted and makes the address unreadable.
  EXPECT_EQ(RenderDebugMessage(MessageRecord("%a", {{0x2000, W}}), nullptr), "<unreadable 0x00002000>");
}

TEST_F(DiagnosticTextTest, AnAssertionShowsItsFileLineAndExpression) {
  EXPECT_EQ(RenderAssertion(AssertionRecordBytes(123, "Library/NvMmioLib/NvRead.cpp", "Offset <= Limit")),
            "ASSERT Library/NvMmioLib/NvRead.cpp(123): Offset <= Limit\n");
  EXPECT_EQ(RenderAssertion(AssertionRecordBytes(7, "a.cpp", "")), "ASSERT a.cpp(7): \n");

  const auto decoded = rendering::DecodeAssertion(AssertionRecordBytes(0x01020304, "x.cpp", "Value != 0"));
  EXPECT_EQ(decoded.file, "x.cpp");
  EXPECT_EQ(decoded.line, 0x01020304u);
  EXPECT_EQ(decoded.expression, "Value != 0");

  // A record cut inside its path keeps what it holds.
  Bytes cut = AssertionRecordBytes(9, "Library/Path.cpp", "x");
  // The path starts at offset 32, so seven of its characters remain and no terminator; decoding
  // has to stop at the record's end.
  cut.resize(32 + 7);
  const auto partial = rendering::DecodeAssertion(cut);
  EXPECT_EQ(partial.file, "Library");
  EXPECT_EQ(partial.expression, "");
  // Ten bytes end well before the path's offset, and decoding still returns instead of reading on.
  EXPECT_EQ(rendering::DecodeAssertion(Bytes(10, 0)).line, 0u);
}

}  // namespace
}  // namespace vorel::test
