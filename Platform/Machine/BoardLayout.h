// Where a board puts the devices the module reaches: the numbers of its board
// file (docs/board-format.md). The defaults are those of the board this product
// is built for, so a machine without a layout of its own is that board.
#pragma once

#include <cstdint>

#include "BoardSettings.h"
#include "Hardware/CmosExtendedBank.h"
#include "Hardware/ManagementController.h"
#include "Hardware/RealTimeClock.h"

namespace vorel::machine {

struct BoardLayout {
  std::uint16_t acpiIoBase = PcdAcpiIoPortBaseAddress;
  std::uint8_t acpiTimerWidth = PcdAcpiPmTimerWidth;  // 24 or 32
  std::uint16_t clockIndexPort = RTC_INDEX_PORT;
  std::uint16_t clockDataPort = RTC_DATA_PORT;
  std::uint16_t extendedBankIndexPort = CMOS_EXTENDED_BANK_INDEX_PORT;
  std::uint16_t extendedBankDataPort = CMOS_EXTENDED_BANK_DATA_PORT;
  std::uint8_t assertActionRegister = CMOS_ASSERT_ACTION_REGISTER;
  std::uint16_t superIoIndexPort = SUPER_IO_INDEX_PORT;
  std::uint16_t superIoDataPort = SUPER_IO_DATA_PORT;
  std::uint8_t settingsBus = MC_SETTINGS_PCI_BUS;
  std::uint8_t settingsDevice = MC_SETTINGS_PCI_DEVICE;
  std::uint8_t settingsFunction = MC_SETTINGS_PCI_FUNCTION;

  bool operator==(const BoardLayout&) const = default;
};

}  // namespace vorel::machine
