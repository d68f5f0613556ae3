#include "Platform/Machine/AcpiPmTimer.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {
namespace {

using machine::AccessWidth;
using machine::kPicosecondsPerSecond;

class AcpiPmTimerTest : public BoardTest {
 protected:
  machine::AcpiPmTimer& Timer() { return machine.board.acpiPmTimer; }
  // Virtual time for `ticks` of the timer, rounded up to the tick.
  static machine::Picoseconds TimeOf(std::uint64_t ticks) {
    return (ticks * kPicosecondsPerSecond + ACPI_PM_TIMER_FREQUENCY - 1) / ACPI_PM_TIMER_FREQUENCY;
  }
};

TEST_F(AcpiPmTimerTest, CountsAt3579545HertzOnPort0x408) {
  EXPECT_EQ(Timer().Port(), 0x408);
  machine.clock.Advance(kPicosecondsPerSecond);
  EXPECT_EQ(Timer().Value(), 3579545u);
  // The port read itself costs one port cycle before the count is taken.
  EXPECT_EQ(machine.bus.Read(0x408, AccessWidth::kDword, true), 3579545u + 3u);
}

TEST_F(AcpiPmTimerTest, WrapsAt24BitsAndReadsZeroAboveThem) {
  Timer().SetValue(0xFFFF00);
  machine.clock.Advance(TimeOf(0xFF));
  EXPECT_EQ(Timer().Value(), 0xFFFFFFu);
  machine.clock.Advance(TimeOf(0x100) - TimeOf(0xFF));
  EXPECT_EQ(Timer().Value(), 0u);
  machine.clock.Advance(TimeOf(0xDFC) - TimeOf(0x100));
  EXPECT_EQ(Timer().Value(), 0xCFCu);
}

// A 32-bit timer elsewhere in the port space, as a board may place it: it
// counts through bit 24 and wraps at 2^32 instead.
TEST_F(AcpiPmTimerTest, AWideTimerAtAnotherBaseWrapsAt32Bits) {
  machine::VirtualClock clock;
  machine::PortBus bus{clock};
  machine::AcpiPmTimer timer(bus, clock, 0x1800, 32);
  EXPECT_EQ(timer.Port(), 0x1808);
  timer.SetValue(0x00FFFF00);
  clock.Advance(TimeOf(0x100));
  EXPECT_EQ(timer.Value(), 0x01000000u);
  timer.SetValue(0xFFFFFF00);
  clock.Advance(TimeOf(0xFF));
  EXPECT_EQ(timer.Value(), 0xFFFFFFFFu);
  clock.Advance(TimeOf(0x100) - TimeOf(0xFF));
  EXPECT_EQ(timer.Value(), 0u);
  EXPECT_EQ(bus.Read(0x408, AccessWidth::kDword, true), 0xFFFFFFFFu) << "nothing answers at the default port";
}

TEST_F(AcpiPmTimerTest, ADeadTimerHoldsItsCountUntilRevived) {
  Timer().SetValue(0x123456);
  Timer().SetDead(true);
  machine.clock.Advance(kPicosecondsPerSecond);
  EXPECT_EQ(machine.bus.Read(0x408, AccessWidth::kDword, true), 0x123456u);
  Timer().SetDead(false);
  machine.clock.Advance(TimeOf(10));
  EXPECT_EQ(Timer().Value(), 0x123456u + 10u);
}

TEST_F(AcpiPmTimerTest, WritesAreIgnored) {
  Timer().SetValue(0x42);
  machine.bus.Write(0x408, AccessWidth::kDword, 0, true);
  EXPECT_GE(Timer().Value(), 0x42u);
}

}  // namespace
}  // namespace vorel::test
