// The virtual clock's tick arithmetic: a * b / divisor with the product kept
// whole. The native build is 32-bit, so this runs the path without a 128-bit
// integer; the answers are the exact quotients.
#include <gtest/gtest.h>

#include <cstdint>

#include "Platform/Machine/TickCount.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::machine {
namespace {

struct MultiplyDivideCase {
  const char* name;
  std::uint64_t a;
  std::uint64_t b;
  std::uint64_t divisor;
  std::uint64_t quotient;
};

TEST(VirtualClockTest, MultiplyDivideGivesTheExactQuotientOfTheWholeProduct) {
  const MultiplyDivideCase cases[] = {
      {"a counter tick of a picosecond second", 0xe8d4a51000ull, 0x77359400ull, 0xe8d4a51000ull, 0x77359400ull},
      {"just under one tick", 0x1f3ull, 0x77359400ull, 0xe8d4a51000ull, 0x0ull},
      {"an hour at 2 GHz", 0xcca2e51310000ull, 0x77359400ull, 0xe8d4a51000ull, 0x68c61714000ull},
      {"a 10 GHz counter after a day", 0x132f4579c980000ull, 0x2540be400ull, 0xe8d4a51000ull, 0x311cdad160000ull},
      {"the ACPI timer's rate", 0x7048860ddf79ull, 0x369e99ull, 0xe8d4a51000ull, 0x1a57269bull},
      {"a power-of-two divisor", 0xffffffffffffull, 0x10000ull, 0x100000000ull, 0xffffffffull},
      {"an odd divisor wider than 32 bits", 0x123456789abcdefull, 0xfedcba98ull, 0x1fffffffffull, 0x90fd00567d22aull},
      {"a product just under 2^64", 0xffffffffull, 0xffffffffull, 0x1ull, 0xfffffffe00000001ull},
  };
  for (const MultiplyDivideCase& c : cases) {
    EXPECT_EQ(MultiplyDivide(c.a, c.b, c.divisor), c.quotient) << c.name;
  }
}

TEST(VirtualClockTest, TickCountCountsWholeTicksOfTheRate) {
  TickCount twoGigahertz(2000000000, kPicosecondsPerSecond);
  EXPECT_EQ(twoGigahertz.After(kPicosecondsPerSecond), 2000000000u);
  TickCount megahertz(1000000, kPicosecondsPerSecond);
  EXPECT_EQ(megahertz.After(kPicosecondsPerMicrosecond - 1), 0u);
  EXPECT_EQ(megahertz.After(kPicosecondsPerMicrosecond), 1u);
}

}  // namespace
}  // namespace vorel::machine
