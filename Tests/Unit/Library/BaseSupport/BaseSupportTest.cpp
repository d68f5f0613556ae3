/*
 * Checks the base library's string, arithmetic, unaligned access, GUID and BCD helpers, including
 * what they return after a failed assertion. A failed assertion is recorded and control returns to
 * the helper, so a test can compare both the exact text and the fallback result. Valid input has
 * to leave the record empty. Tests that loop over faulty input clear the record per case, since
 * texts would otherwise pile up.
 */
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Library/BaseSupport.h"
#include "Tests/Support/NativeMachine.h"

namespace vorel::test {
namespace {

using BaseSupportTest = MachineTest;
using Texts = std::vector<std::string>;

TEST_F(BaseSupportTest, StringLengthAndSizeCountToTheZero) {
  EXPECT_EQ(AsciiStrLen(""), 0u);
  EXPECT_EQ(AsciiStrLen("VorelEventWorkerPeiDriverEntryPoint"), 35u);
  EXPECT_EQ(AsciiStrSize(""), 1u);
  // Three characters and the zero: the newline is one character.
  EXPECT_EQ(AsciiStrSize("%a\n"), 4u);
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(BaseSupportTest, StringLengthOfNullAssertsAndCountsNothing) {
  EXPECT_EQ(AsciiStrLen(nullptr), 0u);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), Texts{"String != ((void *) 0)"});
  EXPECT_EQ(RecordedDiagnostics::Assertions().front().file, "Library/BaseSupport/AsciiString.cpp");
}

TEST_F(BaseSupportTest, StringCopyCopiesTheZeroAndNothingAfterIt) {
  char destination[8];
  std::memset(destination, 0x55, sizeof destination);
  EXPECT_EQ(AsciiStrCopy(destination, "abc"), destination);
  // The explicit length 5 keeps the embedded zero in the comparison. The fifth byte must still be
  // the 0x55 fill, so the copy stopped after its four bytes.
  EXPECT_EQ(std::string(destination, 5), std::string("abc\0\x55", 5));
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

struct OverlapCase {
  const char* name;
  std::ptrdiff_t destinationOffset;  // from the source's first byte
  // Empty when the copy is allowed.
  Texts expected;
};

TEST_F(BaseSupportTest, StringCopyRefusesOverlapWithTheTextsInOrder) {
  // Both differences are unsigned, so the one taken in the wrong direction wraps to a huge number
  // and passes. With "hello", length 5, offset 2 fails the first check as 2 > 5 is false, and
  // offset 0 fails both. Offset 5 would overwrite the source's zero and fails, while 6 is the
  // first distance that passes.
  const OverlapCase cases[] = {
      {"destination inside the source", 2, {"(UINTN)(Destination - Source) > AsciiStrLen (Source)"}},
      {"destination on the source", 0,
       {"(UINTN)(Destination - Source) > AsciiStrLen (Source)", "(UINTN)(Source - Destination) > AsciiStrLen (Source)"}},
      {"source inside the destination", -3, {"(UINTN)(Source - Destination) > AsciiStrLen (Source)"}},
      {"destination right after the source's zero", 6, {}},
      {"destination on the source's zero", 5, {"(UINTN)(Destination - Source) > AsciiStrLen (Source)"}},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedDiagnostics::Clear();
    char buffer[24];
    std::memset(buffer, '.', sizeof buffer);
    // Leaves room on both sides: offset -3 begins at byte 5, and offset 6 ends at byte 19 of 24.
    char* source = buffer + 8;
    std::memcpy(source, "hello", 6);
    char* destination = source + c.destinationOffset;
    std::string before(buffer, sizeof buffer);

    AsciiStrCopy(destination, source);

    EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), c.expected);
    if (!c.expected.empty()) {
      EXPECT_EQ(std::string(buffer, sizeof buffer), before) << "a refused copy writes nothing";
    } else {
      EXPECT_STREQ(destination, "hello");
    }
  }
}

TEST_F(BaseSupportTest, StringCopyToNullAssertsAndWritesNothing) {
  EXPECT_EQ(AsciiStrCopy(nullptr, "abc"), nullptr);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), Texts{"Destination != ((void *) 0)"});
}

TEST_F(BaseSupportTest, StringCopyFromNullAssertsInBothLengthChecksAndWritesNothing) {
  char destination[] = "xyz";
  EXPECT_EQ(AsciiStrCopy(destination, nullptr), destination);
  EXPECT_STREQ(destination, "xyz");
  // Both overlap checks measure the source, and each measurement of null asserts and gives 0,
  // hence the same text twice.
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), (Texts{"String != ((void *) 0)", "String != ((void *) 0)"}));
}

struct ArithmeticCase {
  UINT64 dividend;
  UINT32 divisor;
};

TEST_F(BaseSupportTest, SixtyFourBitArithmeticMatchesTheHostsOwn) {
  const ArithmeticCase cases[] = {
      {0, 1},
      {1, 1},
      {2000000000ULL * 10, 1000000},
      {999999, 1000000},
      {0xFFFFFFFFFFFFFFFFULL, 1},
      {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFF},
      {0x123456789ABCDEF0ULL, 3579},
      {0x8000000000000000ULL, 0x80000000},
      {0x00000001FFFFFFFFULL, 2},
  };
  for (const ArithmeticCase& c : cases) {
    SCOPED_TRACE(c.dividend);
    // A value that no case has as its remainder, so a remainder left unwritten is noticed.
    UINT32 remainder = 0xDEAD;
    EXPECT_EQ(DivU64x32Remainder(c.dividend, c.divisor, &remainder), c.dividend / c.divisor);
    EXPECT_EQ(remainder, c.dividend % c.divisor);
    EXPECT_EQ(DivU64x32Remainder(c.dividend, c.divisor, nullptr), c.dividend / c.divisor);
    // The product is taken modulo 2^64 on both sides: 0xFFFFFFFFFFFFFFFF times 0xFFFFFFFF gives
    // 0xFFFFFFFF00000001.
    EXPECT_EQ(MultU64x32(c.dividend, c.divisor), c.dividend * c.divisor);
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(BaseSupportTest, DivisionByZeroAssertsAndYieldsZero) {
  // Not zero, so that the zero expected below must have been written by the call.
  UINT32 remainder = 7;
  EXPECT_EQ(DivU64x32Remainder(1000, 0, &remainder), 0u);
  EXPECT_EQ(remainder, 0u);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), Texts{"Divisor != 0"});
  // Without a remainder to write, the same: nothing is written through the null pointer.
  EXPECT_EQ(DivU64x32Remainder(1000, 0, nullptr), 0u);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), (Texts{"Divisor != 0", "Divisor != 0"}));
}

TEST_F(BaseSupportTest, UnalignedAccessIsLittleEndianAtAnyOffset) {
  // Eight successive offsets meet each possible alignment of a 64-bit value, wherever the array
  // itself lies.
  for (std::size_t offset = 0; offset < 8; offset++) {
    SCOPED_TRACE(offset);
    UINT8 bytes[16] = {};
    EXPECT_EQ(WriteUnaligned64(bytes + offset, 0x0807060504030201ULL), 0x0807060504030201ULL);
    for (std::size_t i = 0; i < 8; i++) {
      EXPECT_EQ(bytes[offset + i], i + 1);
    }
    EXPECT_EQ(ReadUnaligned64(bytes + offset), 0x0807060504030201ULL);
  }
}

TEST_F(BaseSupportTest, GuidsCompareOnEveryByteAndCopyUnaligned) {
  const EFI_GUID guid = {0x411BD764, 0x4067, 0x1332, {0x7B, 0xF0, 0x9C, 0x88, 0x00, 0x22, 0x5A, 0x3D}};
  for (std::size_t i = 0; i < sizeof(EFI_GUID); i++) {
    SCOPED_TRACE(i);
    EFI_GUID other = guid;
    // Flips one bit in a single byte, a different byte per round, so a comparison that skips part
    // of the GUID fails.
    reinterpret_cast<UINT8*>(&other)[i] ^= 0x01;
    EXPECT_FALSE(CompareGuid(&guid, &other));
  }
  UINT8 storage[sizeof(EFI_GUID) + 3] = {};
  auto* unaligned = reinterpret_cast<EFI_GUID*>(storage + 3);
  EXPECT_EQ(CopyGuid(unaligned, &guid), unaligned);
  EXPECT_EQ(std::memcmp(storage + 3, &guid, sizeof guid), 0);
  EXPECT_TRUE(CompareGuid(unaligned, &guid));
}

TEST_F(BaseSupportTest, BcdConvertsBothWaysForEveryDecimalValue) {
  for (unsigned value = 0; value < 100; value++) {
    // The tens go in the high four bits and the units in the low four: 47 becomes 0x47.
    const UINT8 bcd = static_cast<UINT8>(((value / 10) << 4) | (value % 10));
    EXPECT_EQ(DecimalToBcd(static_cast<UINT8>(value)), bcd);
    EXPECT_EQ(BcdToDecimal(bcd), value);
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

struct BcdFault {
  UINT8 value;
  UINT8 result;  // what the formula gives once the assertion returns
  Texts expected;
};

TEST_F(BaseSupportTest, InvalidBcdAssertsEachRuleSeparately) {
  // The formula is tens times ten plus units, even for digits above 9: 0x1A gives 1 * 10 + 10 =
  // 20, and 0xFF gives 15 * 10 + 15 = 165.
  const BcdFault faults[] = {
      {0xA0, 100, {"Value < 0xa0"}},
      {0x1A, 20, {"(Value & 0xf) < 0xa"}},
      {0xFF, 165, {"Value < 0xa0", "(Value & 0xf) < 0xa"}},
  };
  for (const BcdFault& f : faults) {
    SCOPED_TRACE(f.value);
    RecordedDiagnostics::Clear();
    EXPECT_EQ(BcdToDecimal(f.value), f.result);
    EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), f.expected);
  }
  RecordedDiagnostics::Clear();
  // 100 / 10 is 10, which still fits the high four bits, so the result is 0xA0.
  EXPECT_EQ(DecimalToBcd(100), 0xA0);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), Texts{"Value < 100"});
}

}  // namespace
}  // namespace vorel::test
