/** @file
  The clock registers as the QEMU board reads them for the host: time and
  control registers 0x00 to 0x0D, then the century register 0x32, through
  QEMU's clock ports 0x70 (index) and 0x71 (data).
**/
#ifndef VOREL_QEMU_BOARD_CLOCK_H_
#define VOREL_QEMU_BOARD_CLOCK_H_

#include "Base.h"

extern "C" {

// Writes "vorel-board What HEX" with the fifteen register bytes in that order.
VOID EFIAPI BoardWriteClockLine (IN CONST CHAR8 *What);

}

#endif
