/** @file
  32-bit reads of PCI configuration space through configuration mechanism 1.
  Addresses are (bus << 20) | (device << 15) | (function << 12) | register.
**/
#ifndef VOREL_PCI_CONFIG_ACCESS_H_
#define VOREL_PCI_CONFIG_ACCESS_H_

#include "Base.h"

#define PCI_CONFIG_ADDRESS(Bus, Device, Function, Register) \
  (((UINT32)(Bus) << 20) | ((UINT32)(Device) << 15) | ((UINT32)(Function) << 12) | (UINT32)(Register))

extern "C" {

// The register content as the data port delivers it, interrupts held off throughout.
UINT32 EFIAPI PciConfigRead32 (IN UINT32 Address);

// The generic PCI read entry: the address in, the result out, unchanged.
UINT32 EFIAPI PciRead32 (IN UINT32 Address);

}

#endif
