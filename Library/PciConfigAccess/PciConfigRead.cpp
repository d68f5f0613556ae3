/** @file
  32-bit reads of PCI configuration space through the address and data ports of
  configuration mechanism 1, with interrupts held off for the whole sequence.
**/
#include "Library/PciConfigAccess.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/PortIoLib.h"
#include "Hardware/PciConfigMechanism.h"

namespace {

// A dword read needs a dword-aligned register below 0x100 and bits 28..31 clear.
constexpr UINT32 kInvalidAddressBits = 0xF0000F03u;
// Bus, device and function move from bits 12..27 of the address to bits 8..23 of the port value.
constexpr unsigned kLocationShift    = 4;
constexpr UINT32   kLocationMask     = PCI_CONFIGURATION_BUS_MASK | PCI_CONFIGURATION_DEVICE_MASK | PCI_CONFIGURATION_FUNCTION_MASK;

static_assert (kLocationMask == 0x00FFFF00u, "bus, device and function fill bits 8..23");
static_assert ((~0xffff0ffu | 3u) == kInvalidAddressBits, "the asserted mask");
static_assert ((PCI_CONFIG_ADDRESS (0xFF, 0x1F, 7, 0) >> kLocationShift) == kLocationMask,
               "bus, device and function of an address land on their fields of the port value");

}

extern "C" {

UINT32 EFIAPI PciConfigRead32 (IN UINT32 Address)
{
  BOOLEAN  Enabled;
  UINT32   SavedAddress;
  UINT32   Value;

  ASSERT ((Address & kInvalidAddressBits) == 0, "((Address) & (~0xffff0ff | (3))) == 0");

  Enabled      = SaveInterruptFlagAndDisable ();
  SavedAddress = PortRead32 (PCI_CONFIGURATION_ADDRESS_PORT);
  PortWrite32 (
    PCI_CONFIGURATION_ADDRESS_PORT,
    PCI_CONFIGURATION_ENABLE | ((Address >> kLocationShift) & kLocationMask) | (Address & PCI_CONFIGURATION_REGISTER_MASK)
    );
  Value = PortRead32 (PCI_CONFIGURATION_DATA_PORT);
  // The whole earlier content goes back, its enable bit included.
  PortWrite32 (PCI_CONFIGURATION_ADDRESS_PORT, SavedAddress);
  RestoreInterruptFlag (Enabled);
  return Value;
}

}
