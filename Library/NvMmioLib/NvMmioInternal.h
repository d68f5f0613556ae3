/** @file
  The two roads to the controller's settings that NvRead8 and NvRead32 choose
  between: the memory window and the super-I/O style port interface.
**/
#ifndef VOREL_NV_MMIO_INTERNAL_H_
#define VOREL_NV_MMIO_INTERNAL_H_

#include "Base.h"

extern "C" {

// The content of the controller's window register, as read.
UINT32 EFIAPI NvReadWindowBase (VOID);

// The settings byte or 32-bit value at Offset, read through the port interface;
// the index port, the logical device and the page registers are restored.
UINT8  EFIAPI NvPortRead8 (IN UINT16 Offset);
UINT32 EFIAPI NvPortRead32 (IN UINT16 Offset);

}

#endif
