#include "Platform/Machine/Board.h"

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

}  // namespace vorel::machine
