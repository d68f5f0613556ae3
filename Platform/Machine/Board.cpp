#include "Platform/Machine/Board.h"

#include <stdexcept>

#include "Hardware/ManagementController.h"

namespace vorel::machine {

Board::Board(const BoardConfiguration& configuration)
    : tsc(clock, configuration.tscHertz), realTimeClock(bus, clock, configuration.realTimeClock),
      managementController(bus, configuration.managementController) {
  cmosExtendedBank.SetByte(CMOS_ASSERT_ACTION_REGISTER, configuration.assertAction);
  acpiPmTimer.SetValue(configuration.pmTimerStart);
  acpiPmTimer.SetDead(configuration.pmTimerDead);
  pciHostBridge.Attach(MC_SETTINGS_PCI_BUS, MC_SETTINGS_PCI_DEVICE, MC_SETTINGS_PCI_FUNCTION,
                       managementController);
}

BoardSnapshot Board::Save() { return BoardSnapshot(*this); }

void Board::Restore(const BoardSnapshot& snapshot) {
  if (snapshot.Source() != this) {
    throw std::invalid_argument("a board snapshot goes back only to the board it was taken from");
  }
  snapshot.RestoreTo(*this);
}

}  // namespace vorel::machine
