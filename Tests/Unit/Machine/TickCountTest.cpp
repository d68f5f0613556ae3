// The remembered tick count: whatever steps the readings take (a polling loop's
// equal ones, changing ones, backwards, across a product wider than 64 bits), each
// reading is the exact quotient MultiplyDivide gives for that elapsed time.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Machine/TickCount.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::machine {
namespace {

struct TickCountCase {
  const char* name;
  std::uint64_t ticks;
  std::uint64_t picoseconds;
  // Elapsed times read one after another.
  std::vector<Picoseconds> readings;
};

// A polling loop: `passes` readings `step` apart from `start`.
std::vector<Picoseconds> Poll(Picoseconds start, Picoseconds step, unsigned passes) {
  std::vector<Picoseconds> readings;
  for (unsigned pass = 0; pass < passes; pass++) {
    readings.push_back(start + pass * step);
  }
  return readings;
}

std::vector<Picoseconds> Joined(std::initializer_list<std::vector<Picoseconds>> parts) {
  std::vector<Picoseconds> readings;
  for (const std::vector<Picoseconds>& part : parts) {
    readings.insert(readings.end(), part.begin(), part.end());
  }
  return readings;
}

TEST(TickCountTest, EveryReadingIsTheExactQuotient) {
  constexpr Picoseconds kPortPass = 1060000;  // a port read, a counter read and a pause
  constexpr Picoseconds kSpinPass = 60000;    // a counter read and a pause
  const TickCountCase cases[] = {
      // 2 GHz in lowest terms: a tick every 500 ps.
      {"a 2 GHz counter polled", 1, 500, Joined({Poll(20000, kSpinPass, 400), Poll(30000000, kSpinPass, 400)})},
      // 3,579,545 Hz over 10^12 ps, in lowest terms; its ticks never fall on the steps.
      {"the ACPI timer polled", 715909, 200000000000ull, Joined({Poll(0, kPortPass, 1000), Poll(7, kPortPass + 1, 1000)})},
      // A rate sharing no factor with a second: the remainders change with every step.
      {"an odd rate, steps that change",
       1234567891,
       1000000000000ull,
       Joined({Poll(1, 3, 50), Poll(999, 1000001, 50), Poll(5000000000ull, 7919, 50), Poll(123456789, 999999999999ull, 50)})},
      {"remainders adding up to a whole tick", 1, 3, Poll(0, 1, 10)},
      {"readings going back", 1234567891, 1000000000000ull,
       {5000000, 4000000, 4000000, 3000000, 9000000, 15000000, 21000000, 0, 6000000, 12000000}},
      // 2^70 and beyond: the products no longer fit 64 bits.
      {"a day at 10 GHz and past 64-bit products", 10, 1, Poll(86400000000000000ull, 1000000000000000000ull, 12)},
  };
  for (const TickCountCase& c : cases) {
    TickCount count(c.ticks, c.picoseconds);
    for (std::size_t index = 0; index < c.readings.size(); index++) {
      const Picoseconds elapsed = c.readings[index];
      ASSERT_EQ(count.After(elapsed), MultiplyDivide(elapsed, c.ticks, c.picoseconds))
          << c.name << ", reading " << index << " at " << elapsed << " ps";
    }
  }
}

// The first moment above a count is the least one: the count there is above it,
// one picosecond earlier it is not; where that moment leaves 64 bits there is none.
TEST(TickCountTest, FirstMomentAboveACountIsTheLeastOne) {
  struct Rate {
    const char* name;
    std::uint64_t ticks;
    std::uint64_t picoseconds;
  };
  const Rate rates[] = {{"2 GHz", 1, 500}, {"the ACPI timer", 715909, 200000000000ull}, {"an odd rate", 1234567891, 1000000000000ull},
                        {"10 GHz", 10, 1}, {"a tick every 3 ps", 1, 3}};
  const std::uint64_t counts[] = {0, 1, 2, 3579, 19999, 20000, 20001, 123456789, 4000000000ull, 1ull << 40};
  constexpr Picoseconds kEpoch = 7000;
  for (const Rate& rate : rates) {
    const TickCount count(rate.ticks, rate.picoseconds);
    for (const std::uint64_t above : counts) {
      const std::optional<Picoseconds> moment = count.FirstAbove(above, kEpoch);
      ASSERT_TRUE(moment.has_value()) << rate.name << ", count " << above;
      EXPECT_GT(MultiplyDivide(*moment - kEpoch, rate.ticks, rate.picoseconds), above) << rate.name << ", count " << above;
      EXPECT_LE(MultiplyDivide(*moment - kEpoch - 1, rate.ticks, rate.picoseconds), above) << rate.name << ", count " << above;
    }
  }
  EXPECT_FALSE(TickCount(1, 500).FirstAbove(UINT64_MAX, 0).has_value()) << "no count is above the largest";
  EXPECT_FALSE(TickCount(1, 500).FirstAbove(UINT64_MAX / 100, 0).has_value()) << "50 x 2^64 ps";
  EXPECT_FALSE(TickCount(1, 500).FirstAbove(1000, UINT64_MAX - 1000).has_value()) << "past the clock's end";
}

}  // namespace
}  // namespace vorel::machine
