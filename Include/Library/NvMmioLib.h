/** @file
  Reads of the management controller's non-volatile settings, through its memory
  window when that passes the probe, otherwise through its super-I/O style ports.
**/
#ifndef VOREL_NV_MMIO_LIB_H_
#define VOREL_NV_MMIO_LIB_H_

#include "Base.h"

extern "C" {

UINT8   EFIAPI NvRead8 (IN UINT16 Offset);
UINT32  EFIAPI NvRead32 (IN UINT16 Offset);
BOOLEAN EFIAPI NvWindowUsable (VOID);

}

#endif
