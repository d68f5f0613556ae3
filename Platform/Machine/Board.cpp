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

// The copies keep pointing at this board's clock, bus and devices, so
// assigning them back is the whole restore.
BoardSnapshot Board::Save() {
  return {this, clock, bus, tsc, realTimeClock, cmosExtendedBank, pciHostBridge, acpiPmTimer,
          managementController.Save()};
}

void Board::Restore(const BoardSnapshot& snapshot) {
  if (snapshot.board != this) {
    throw std::invalid_argument("a board snapshot goes back only to the board it was taken from");
  }
  clock = snapshot.clock;
  bus = snapshot.bus;
  tsc = snapshot.tsc;
  realTimeClock = snapshot.realTimeClock;
  cmosExtendedBank = snapshot.cmosExtendedBank;
  pciHostBridge = snapshot.pciHostBridge;
  acpiPmTimer = snapshot.acpiPmTimer;
  managementController.Restore(snapshot.managementController);
}

}  // namespace vorel::machine
