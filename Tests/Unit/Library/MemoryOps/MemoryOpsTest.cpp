/*
 * Checks CopyMem and ZeroMem on a small patterned buffer, using the C library's memmove and memset
 * as the reference. A test builds two equal buffers, runs the library on one and the reference on
 * the other, and compares them whole, so stray writes outside the range also show. The remaining
 * tests pass null or near-4-GiB addresses and read the recorded assertion texts instead.
 */
#include <array>
#include <cstring>
#include <numeric>

#include "Library/MemoryOps.h"
#include "Tests/Support/NativeMachine.h"

namespace vorel::test {
namespace {

using MemoryOpsTest = MachineTest;

constexpr std::size_t kBufferSize = 32;

// Gives 0x40 to 0x5F: no two bytes are equal and none is zero, so a byte that moved, stayed behind
// or was cleared can be told apart.
std::array<UINT8, kBufferSize> Pattern() {
  std::array<UINT8, kBufferSize> bytes{};
  std::iota(bytes.begin(), bytes.end(), UINT8{0x40});
  return bytes;
}

// Offsets into one 32-byte buffer; both offset + length sums must stay within kBufferSize, as in
// 17 + 9 = 26.
struct CopyCase {
  const char* name;
  std::size_t source;
  std::size_t destination;
  std::size_t length;
};

// Every case is checked against memmove in one buffer, so a copy in the wrong
// direction, a lost tail or a byte beyond the length shows as a difference.
constexpr CopyCase kCopyCases[] = {
    {"apart, words only", 0, 16, 8},
    {"apart, one tail byte", 0, 16, 5},
    {"apart, three tail bytes", 0, 16, 7},
    {"apart, tail only", 0, 16, 3},
    {"apart, odd addresses", 1, 17, 9},
    {"one byte", 4, 20, 1},
    {"destination inside source, by one", 0, 1, 12},
    {"destination inside source, by three", 2, 5, 13},
    {"destination inside source, by a word", 0, 4, 16},
    {"destination before source, overlapping by one", 1, 0, 12},
    {"destination before source, overlapping by three", 5, 2, 13},
    {"destination ends where source starts", 8, 0, 8},
    {"destination starts where source ends", 0, 8, 8},
    {"same place", 3, 3, 10},
};

TEST_F(MemoryOpsTest, CopyMemMatchesMemmoveForEveryLayout) {
  for (const CopyCase& c : kCopyCases) {
    SCOPED_TRACE(c.name);
    auto actual = Pattern();
    auto expected = Pattern();
    std::memmove(expected.data() + c.destination, expected.data() + c.source, c.length);

    VOID* result = CopyMem(actual.data() + c.destination, actual.data() + c.source, c.length);

    EXPECT_EQ(result, actual.data() + c.destination);
    EXPECT_EQ(actual, expected);
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(MemoryOpsTest, CopyMemOfNothingTouchesNothingAndAssertsNothing) {
  auto bytes = Pattern();
  // With length 0, Length - 1 would wrap to the largest value and fail the range check, so an
  // empty copy has to return before that check.
  CopyMem(reinterpret_cast<VOID*>(0xFFFFFFF0), bytes.data(), 0);
  EXPECT_EQ(bytes, Pattern());
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(MemoryOpsTest, CopyMemRefusesRangesThatWrapPastFourGigabytes) {
  auto bytes = Pattern();
  // Length - 1 is 8 but only 7 bytes follow 0xFFFFFFF8, so 9 is the smallest length that wraps; 8
  // would end exactly at the top.
  CopyMem(reinterpret_cast<VOID*>(0xFFFFFFF8), bytes.data(), 9);
  CopyMem(bytes.data(), reinterpret_cast<const VOID*>(0xFFFFFFF8), 16);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(),
            (std::vector<std::string>{"(Length - 1) <= (MAX_ADDRESS - (UINTN)DestinationBuffer)",
                                      "(Length - 1) <= (MAX_ADDRESS - (UINTN)SourceBuffer)"}));
  EXPECT_EQ(bytes, Pattern());
  EXPECT_EQ(RecordedDiagnostics::Assertions().front().file, "Library/MemoryOps/MemoryOps.cpp");
}

TEST_F(MemoryOpsTest, ZeroMemClearsExactlyTheRange) {
  for (std::size_t length : {1u, 3u, 4u, 5u, 11u}) {
    SCOPED_TRACE(length);
    auto bytes = Pattern();
    ZeroMem(bytes.data() + 2, length);
    auto expected = Pattern();
    std::memset(expected.data() + 2, 0, length);
    EXPECT_EQ(bytes, expected);
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(MemoryOpsTest, ZeroMemAssertsOnNullAndOnWrap) {
  ZeroMem(nullptr, 4);
  // Adds no text to the list below: a zero length is accepted even with a null buffer.
  ZeroMem(nullptr, 0);
  ZeroMem(reinterpret_cast<VOID*>(0xFFFFFFFE), 3);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(),
            (std::vector<std::string>{"Buffer != ((void *) 0)", "(Length - 1) <= (MAX_ADDRESS - (UINTN)Buffer)"}));
}

}  // namespace
}  // namespace vorel::test
