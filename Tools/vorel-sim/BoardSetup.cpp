/*
 * Turns a parsed scenario into a simulated machine and copies the machine's registers back out.
 * BoardConfigurationFor gives what a board is constructed from, ApplyOverrides then changes the
 * constructed board, and the two Read functions fill plain result structs. The overrides go to the
 * device models directly, except for the clock index and the PCI address, which are written over
 * the bus.
 */
#include "Tools/vorel-sim/BoardSetup.h"

#include "Hardware/ManagementController.h"
#include "Hardware/PciConfigMechanism.h"
#include "Hardware/RealTimeClock.h"

namespace vorel::sim {

namespace {

using Window = machine::ManagementControllerConfiguration::Window;

Window WindowFor(ControllerWindow window) {
  switch (window) {
    case ControllerWindow::kUsable:
      return Window::kUsable;
    case ControllerWindow::kAbsent:
      return Window::kNotProgrammed;
    case ControllerWindow::kNoDevice:
      return Window::kNotAnswering;
    case ControllerWindow::kProbeFails:
      return Window::kProbeFails;
  }
  // Reached only by a value that is none of the cases above; it gets a usable window.
  return Window::kUsable;
}

// The clock's index and the PCI address register are set as earlier firmware
// sets them, through their ports; those accesses are not the module's, so the
// bus forgets them.
void ApplySelectors(machine::Board& board, const SelectorScenario& selectors) {
  constexpr bool kInterruptsEnabled = true;
  if (selectors.clockIndex) {
    board.bus.Write(board.layout.clockIndexPort, machine::AccessWidth::kByte, *selectors.clockIndex, kInterruptsEnabled);
  }
  if (selectors.pciAddress) {
    board.bus.Write(PCI_CONFIGURATION_ADDRESS_PORT, machine::AccessWidth::kDword, *selectors.pciAddress, kInterruptsEnabled);
  }
  // The selectors set below go to the devices without the bus, so they leave nothing to clear.
  board.bus.ClearAccesses();
  if (selectors.extendedBankIndex) {
    board.cmosExtendedBank.SetIndex(*selectors.extendedBankIndex);
  }
  machine::ManagementController& controller = board.managementController;
  // SetPortState takes all three selectors at once, so one the scenario leaves out is passed its
  // current value. With logicalDevice alone given, the index and the page stay as they are.
  controller.SetPortState(selectors.superIoIndex.value_or(controller.Index()),
                          selectors.logicalDevice.value_or(controller.LogicalDevice()),
                          selectors.settingsPage.value_or(controller.Page()));
}

}  // namespace

machine::BoardConfiguration BoardConfigurationFor(const Scenario& scenario, const machine::BoardLayout& layout) {
  machine::BoardConfiguration configuration;
  configuration.layout = layout;
  const ClockScenario& clock = scenario.clock;
  configuration.realTimeClock.time = clock.time;
  // One format becomes two separate flags: kBcd12Hour sets twelveHour alone, kBinary24Hour sets
  // binaryMode alone, kBinary12Hour sets both, and a format named in neither test sets none.
  configuration.realTimeClock.binaryMode =
      clock.format == ClockFormat::kBinary24Hour || clock.format == ClockFormat::kBinary12Hour;
  configuration.realTimeClock.twelveHour =
      clock.format == ClockFormat::kBcd12Hour || clock.format == ClockFormat::kBinary12Hour;
  configuration.realTimeClock.timeValid = clock.valid;
  configuration.assertAction = scenario.cmos.assertAction;
  configuration.tscHertz = scenario.processor.tscHertz;
  configuration.pmTimerStart = scenario.acpiTimer.start;
  configuration.pmTimerDead = !scenario.acpiTimer.running;
  configuration.managementController.window = WindowFor(scenario.controller.window);
  for (const auto& [offset, value] : scenario.controller.settings) {
    configuration.managementController.settings.emplace_back(offset, value);
  }
  return configuration;
}

void ApplyOverrides(machine::Board& board, const Scenario& scenario) {
  for (const auto& [number, value] : scenario.clock.registers) {
    board.realTimeClock.SetRegister(number, value);
  }
  // A stuck flag wins: with both settings present the read count is ignored. A count of zero
  // leaves the flag alone.
  if (scenario.clock.updateStuck) {
    board.realTimeClock.SetUpdateInProgressStuck(true);
  } else if (scenario.clock.updateInProgressReads != 0) {
    board.realTimeClock.StickUpdateInProgressForReads(scenario.clock.updateInProgressReads);
  }
  for (const auto& [offset, value] : scenario.controller.settings32) {
    board.managementController.SetSetting32(offset, value);
  }
  ApplySelectors(board, scenario.selectors);
}

ClockRegisters ReadClockRegisters(machine::RealTimeClock& clock) {
  ClockRegisters registers;
  // The loop bound comes from the result array, so register numbers run from 0 to its size less
  // one. The century register has a field of its own and is read separately.
  for (std::size_t number = 0; number < registers.timeAndControl.size(); number++) {
    registers.timeAndControl[number] = clock.Register(static_cast<std::uint8_t>(number));
  }
  registers.century = clock.Register(RTC_CENTURY);
  return registers;
}

MachineState ReadMachineState(const machine::Board& board) {
  MachineState state;
  state.clockIndex = board.realTimeClock.Index();
  state.extendedBankIndex = board.cmosExtendedBank.Index();
  state.pciAddress = board.pciHostBridge.Address();
  state.superIoIndex = board.managementController.Index();
  state.logicalDevice = board.managementController.LogicalDevice();
  state.settingsPage = board.managementController.Page();
  // Element 0 is the setting at MC_WINDOW_PROBE_OFFSET and the following elements are the settings
  // right after it.
  for (std::size_t index = 0; index < state.probeLocation.size(); index++) {
    state.probeLocation[index] = board.managementController.Setting(MC_WINDOW_PROBE_OFFSET + index);
  }
  return state;
}

}  // namespace vorel::sim
