// A board's layout places each device of the substitute machine: what answers
// at the board's ports and PCI function, and nothing at the default board's.
#include "Hardware/ManagementController.h"
#include "Hardware/PciConfigMechanism.h"
#include "Hardware/RealTimeClock.h"
#include "Platform/Machine/Board.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {
namespace {

using machine::AccessWidth;

constexpr bool kInterrupts = true;
constexpr std::uint8_t kAction = 0x5A;

// Everything moved, as the example board moves it.
machine::BoardLayout MovedLayout() {
  machine::BoardLayout layout;
  layout.acpiIoBase = 0x1800;
  layout.acpiTimerWidth = 32;
  layout.clockIndexPort = 0x70;
  layout.clockDataPort = 0x71;
  layout.extendedBankIndexPort = 0x74;
  layout.extendedBankDataPort = 0x75;
  layout.assertActionRegister = 0x90;
  layout.superIoIndexPort = 0x4E;
  layout.superIoDataPort = 0x4F;
  layout.settingsBus = 3;
  layout.settingsDevice = 28;
  layout.settingsFunction = 4;
  return layout;
}

std::uint8_t ReadIndexed(machine::PortBus& bus, std::uint16_t index, std::uint16_t data, std::uint8_t number) {
  bus.Write(index, AccessWidth::kByte, number, kInterrupts);
  return static_cast<std::uint8_t>(bus.Read(data, AccessWidth::kByte, kInterrupts));
}

std::uint32_t ReadConfig(machine::PortBus& bus, std::uint8_t busNumber, std::uint8_t device, std::uint8_t function) {
  const std::uint32_t address = PCI_CONFIGURATION_ENABLE | busNumber << PCI_CONFIGURATION_BUS_SHIFT |
                                device << PCI_CONFIGURATION_DEVICE_SHIFT | function << PCI_CONFIGURATION_FUNCTION_SHIFT |
                                MC_SETTINGS_WINDOW_REGISTER;
  bus.Write(PCI_CONFIGURATION_ADDRESS_PORT, AccessWidth::kDword, address, kInterrupts);
  return bus.Read(PCI_CONFIGURATION_DATA_PORT, AccessWidth::kDword, kInterrupts);
}

TEST(BoardLayout, EachDeviceAnswersWhereTheLayoutPutsIt) {
  machine::BoardConfiguration configuration;
  configuration.layout = MovedLayout();
  configuration.assertAction = kAction;
  configuration.realTimeClock.binaryMode = true;
  configuration.realTimeClock.time = {2031, 7, 9, 10, 11, 12};
  NativeBoard machine(configuration);
  machine::PortBus& bus = machine.bus;

  EXPECT_EQ(ReadIndexed(bus, 0x70, 0x71, RTC_MONTH), 7);
  EXPECT_EQ(ReadIndexed(bus, 0x74, 0x75, 0x90), kAction);
  EXPECT_EQ(machine.board.acpiPmTimer.Port(), 0x1808);
  EXPECT_EQ(ReadIndexed(bus, 0x4E, 0x4F, SUPER_IO_LOGICAL_DEVICE_SELECT), 0) << "the controller's selector answers";
  EXPECT_NE(ReadConfig(bus, 3, 28, 4), PCI_CONFIGURATION_ABSENT_VALUE);

  // Nothing at the default board's places.
  for (const std::uint16_t port : {0x72, 0x73, 0x2E, 0x2F}) {
    EXPECT_EQ(bus.Read(port, AccessWidth::kByte, kInterrupts), 0xFFu) << port;
  }
  EXPECT_EQ(bus.Read(0x408, AccessWidth::kDword, kInterrupts), 0xFFFFFFFFu);
  EXPECT_EQ(ReadConfig(bus, 1, 0, 2), PCI_CONFIGURATION_ABSENT_VALUE);
}

// A board without an extended bank may point it at the clock's own CMOS bank:
// then the action byte is the clock's register, and no second device claims the ports.
TEST(BoardLayout, ABankOnTheClocksPortsIsTheClocksOwnRegisters) {
  machine::BoardConfiguration configuration;
  configuration.layout.clockIndexPort = 0x70;
  configuration.layout.clockDataPort = 0x71;
  configuration.layout.extendedBankIndexPort = 0x70;
  configuration.layout.extendedBankDataPort = 0x71;
  configuration.layout.assertActionRegister = 0x7F;
  configuration.assertAction = kAction;
  NativeBoard machine(configuration);
  EXPECT_EQ(ReadIndexed(machine.bus, 0x70, 0x71, 0x7F), kAction);
  EXPECT_EQ(machine.board.realTimeClock.Register(0x7F), kAction);
}

}  // namespace
}  // namespace vorel::test
