/** @file
  The generic PCI read entry, over the configuration mechanism.
**/
#include "Library/PciConfigAccess.h"

extern "C" {

UINT32 EFIAPI PciRead32 (IN UINT32 Address)
{
  return PciConfigRead32 (Address);
}

}
