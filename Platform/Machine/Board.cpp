/*
 * Wires the devices to one shared clock and port bus, then writes the configured start values into
 * them. Whether the layout puts the extended bank on the clock's own ports decides both how that
 * bank is built and where the assertion action byte is stored. Save and Restore pass the work to
 * BoardSnapshot.
 */
#include "Platform/Machine/Board.h"

#include <stdexcept>


namespace vorel::machine {

namespace {

// A board without an extended bank may take the assertion action byte from the
// clock's own CMOS bank behind the clock's ports: then no bank of its own answers.
bool BankIsTheClocks(const BoardLayout& layout) {
  // Both ports have to match; with only one in common the bank still claims ports of its own.
  return layout.extendedBankIndexPort == layout.clockIndexPort && layout.extendedBankDataPort == layout.clockDataPort;
}

}  // namespace

// Members are built in the order Board.h declares them, so the clock and bus exist before the
// devices that take them; `layout` comes last, so the initialisers read `configuration.layout`
// instead.
Board::Board(const BoardConfiguration& configuration)
    : tsc(clock, configuration.tscHertz),
      realTimeClock(bus, clock, configuration.realTimeClock, configuration.layout.clockIndexPort,
                    configuration.layout.clockDataPort),
      cmosExtendedBank(BankIsTheClocks(configuration.layout)
                           ? CmosExtendedBank(configuration.layout.extendedBankIndexPort)
                           : CmosExtendedBank(bus, configuration.layout.extendedBankIndexPort,
                                              configuration.layout.extendedBankDataPort)),
      acpiPmTimer(bus, clock, configuration.layout.acpiIoBase, configuration.layout.acpiTimerWidth),
      managementController(bus, configuration.managementController, configuration.layout.superIoIndexPort,
                           configuration.layout.superIoDataPort),
      layout(configuration.layout) {
  if (BankIsTheClocks(layout)) {
    realTimeClock.SetRegister(static_cast<std::uint8_t>(layout.assertActionRegister & RTC_INDEX_REGISTER_MASK),
                              configuration.assertAction);
  } else {
    cmosExtendedBank.SetByte(layout.assertActionRegister, configuration.assertAction);
  }
  acpiPmTimer.SetValue(configuration.pmTimerStart);
  acpiPmTimer.SetDead(configuration.pmTimerDead);
  pciHostBridge.Attach(layout.settingsBus, layout.settingsDevice, layout.settingsFunction, managementController);
}

BoardSnapshot Board::Save() { return BoardSnapshot(*this); }

void Board::Restore(const BoardSnapshot& snapshot) {
  // Devices put back from another board's snapshot would run on that board's clock and bus.
  if (snapshot.Source() != this) {
    throw std::invalid_argument("a board snapshot goes back only to the board it was taken from");
  }
  snapshot.RestoreTo(*this);
}

}  // namespace vorel::machine
