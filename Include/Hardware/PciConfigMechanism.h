/** @file
  PCI configuration mechanism 1: the address port 0xCF8 and the data port 0xCFC,
  both 32 bits wide. Read by the module's configuration access and by the host
  bridge model, so both work from one statement of the register layout.

  Self-contained on <stdint.h>: the 64-bit device models include it too.
**/
#ifndef VOREL_HARDWARE_PCI_CONFIG_MECHANISM_H_
#define VOREL_HARDWARE_PCI_CONFIG_MECHANISM_H_

#include <stdint.h>

inline constexpr uint16_t PCI_CONFIGURATION_ADDRESS_PORT = 0x0CF8;
inline constexpr uint16_t PCI_CONFIGURATION_DATA_PORT    = 0x0CFC;

// Fields of the value written to the address port.
inline constexpr uint32_t PCI_CONFIGURATION_ENABLE          = 0x80000000u;  // bit 31
inline constexpr uint32_t PCI_CONFIGURATION_BUS_MASK        = 0x00FF0000u;  // bits 16..23
inline constexpr uint32_t PCI_CONFIGURATION_DEVICE_MASK     = 0x0000F800u;  // bits 11..15
inline constexpr uint32_t PCI_CONFIGURATION_FUNCTION_MASK   = 0x00000700u;  // bits 8..10
inline constexpr uint32_t PCI_CONFIGURATION_REGISTER_MASK   = 0x000000FCu;  // bits 2..7, dword aligned
inline constexpr unsigned PCI_CONFIGURATION_BUS_SHIFT       = 16;
inline constexpr unsigned PCI_CONFIGURATION_DEVICE_SHIFT    = 11;
inline constexpr unsigned PCI_CONFIGURATION_FUNCTION_SHIFT  = 8;

// What a read of a function that does not exist delivers.
inline constexpr uint32_t PCI_CONFIGURATION_ABSENT_VALUE = 0xFFFFFFFFu;

static_assert ((PCI_CONFIGURATION_ENABLE | PCI_CONFIGURATION_BUS_MASK | PCI_CONFIGURATION_DEVICE_MASK |
                PCI_CONFIGURATION_FUNCTION_MASK | PCI_CONFIGURATION_REGISTER_MASK) == 0x80FFFFFCu,
               "the address port fields leave bits 24..30 and 0..1 clear");

#endif
