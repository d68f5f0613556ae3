/** @file
  The management controller's settings interface: its PCI function with the
  memory-window register, the probe that tests the window, and the super-I/O
  style index/data ports through which the same settings are seen a 32-byte
  page at a time. Read by the module's settings library and by the controller
  model alike.

  Self-contained on <stdint.h> and the board's settings: the 64-bit device
  models include it too.
**/
#ifndef VOREL_HARDWARE_MANAGEMENT_CONTROLLER_H_
#define VOREL_HARDWARE_MANAGEMENT_CONTROLLER_H_

#include <stdint.h>

#include "BoardSettings.h"

// The settings function, where the board puts it (bus 1, device 0, function 2 on
// the default board).
inline constexpr uint8_t MC_SETTINGS_PCI_BUS      = PcdManagementControllerPciBus;
inline constexpr uint8_t MC_SETTINGS_PCI_DEVICE   = BoardSettingsPciDevice;
inline constexpr uint8_t MC_SETTINGS_PCI_FUNCTION = BoardSettingsPciFunction;

// Window register: the sixth base address register of the type 0 header, used
// as read, no bits masked off.
inline constexpr uint8_t  MC_SETTINGS_WINDOW_REGISTER = 0x24;
// Window register values that mean "no window": none programmed, or no function answering.
inline constexpr uint32_t MC_SETTINGS_WINDOW_NONE     = 0x00000000u;
inline constexpr uint32_t MC_SETTINGS_WINDOW_ABSENT   = 0xFFFFFFFFu;

// The probe stores this pattern at window offset 0x2D (deliberately unaligned)
// and leaves it there; a usable window reads it back.
inline constexpr uint32_t MC_WINDOW_PROBE_OFFSET  = 0x2D;
inline constexpr uint32_t MC_WINDOW_PROBE_PATTERN = 0xDEADBEEFu;

// Settings the module reads: the byte that selects the print level of its
// messages, and the 32-bit level that selection 9 takes.
inline constexpr uint16_t MC_SETTING_PRINT_LEVEL_SELECTION = 0x275;
inline constexpr uint16_t MC_SETTING_PRINT_LEVEL_CUSTOM    = 0x427;

// Values of the print-level selection byte; any other value selects no messages.
inline constexpr uint8_t MC_PRINT_LEVEL_SELECT_NONE    = 0;
inline constexpr uint8_t MC_PRINT_LEVEL_SELECT_ERRORS  = 1;
inline constexpr uint8_t MC_PRINT_LEVEL_SELECT_INFO    = 2;   // errors and information
inline constexpr uint8_t MC_PRINT_LEVEL_SELECT_VERBOSE = 3;
inline constexpr uint8_t MC_PRINT_LEVEL_SELECT_CUSTOM  = 9;   // the 32-bit custom setting
inline constexpr uint8_t MC_PRINT_LEVEL_SELECT_ALL     = 10;

// The print level each fixed selection gives.
inline constexpr uint32_t MC_PRINT_LEVEL_NONE    = 0x00000000u;
inline constexpr uint32_t MC_PRINT_LEVEL_ERRORS  = 0x80000000u;
inline constexpr uint32_t MC_PRINT_LEVEL_INFO    = 0x80000046u;
inline constexpr uint32_t MC_PRINT_LEVEL_VERBOSE = 0x80004046u;
inline constexpr uint32_t MC_PRINT_LEVEL_ALL     = 0x804041CEu;

// Super-I/O style configuration ports: write a register number to the index
// port, then read or write that register through the data port.
inline constexpr uint16_t SUPER_IO_INDEX_PORT = BoardSuperIoIndexPort;
inline constexpr uint16_t SUPER_IO_DATA_PORT  = BoardSuperIoDataPort;

// Register 0x07 selects the logical device that registers 0x30 and up belong to.
inline constexpr uint8_t SUPER_IO_LOGICAL_DEVICE_SELECT = 0x07;
inline constexpr uint8_t MC_SETTINGS_LOGICAL_DEVICE     = 0x0B;

// Registers of logical device 0x0B: the page number (16 bits in two registers)
// and the 32 data registers of the selected page.
inline constexpr uint8_t MC_SETTINGS_PAGE_LOW_REGISTER  = 0xA6;
inline constexpr uint8_t MC_SETTINGS_PAGE_HIGH_REGISTER = 0xA7;
inline constexpr uint8_t MC_SETTINGS_DATA_FIRST_REGISTER = 0x80;
inline constexpr uint8_t MC_SETTINGS_DATA_LAST_REGISTER  = 0x9F;

// A page is 32 bytes: the page of offset O is O >> 5, its byte within the page O & 31.
inline constexpr uint32_t MC_SETTINGS_PAGE_SIZE        = 32;
inline constexpr unsigned MC_SETTINGS_PAGE_SHIFT       = 5;
inline constexpr uint32_t MC_SETTINGS_PAGE_OFFSET_MASK = MC_SETTINGS_PAGE_SIZE - 1;
inline constexpr unsigned MC_SETTINGS_PAGE_HIGH_SHIFT  = 8;
inline constexpr uint32_t MC_SETTINGS_PAGE_LOW_MASK    = 0xFF;

static_assert ((1u << MC_SETTINGS_PAGE_SHIFT) == MC_SETTINGS_PAGE_SIZE, "the page shift spans one page");
static_assert (MC_SETTINGS_DATA_LAST_REGISTER - MC_SETTINGS_DATA_FIRST_REGISTER + 1u == MC_SETTINGS_PAGE_SIZE,
               "one data register per byte of a page");

#endif
