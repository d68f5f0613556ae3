#include "Platform/Machine/Board.h"

namespace vorel::machine {

Board::Board(const BoardConfiguration& configuration)
    : tsc(clock, configuration.tscHertz), realTimeClock(bus, clock, configuration.realTimeClock) {
  cmosExtendedBank.SetByte(CMOS_ASSERT_ACTION_REGISTER, configuration.assertAction);
  acpiPmTimer.SetValue(configuration.pmTimerStart);
  acpiPmTimer.SetDead(configuration.pmTimerDead);
}

}  // namespace vorel::machine
