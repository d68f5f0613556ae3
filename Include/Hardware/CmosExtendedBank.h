/** @file
  The CMOS extended bank: 128 bytes behind an index port and a data port. The
  bank decodes the low seven bits of the index, so register 0x80 is its byte 0.

  Self-contained on <stdint.h> and the board's settings: the 64-bit device
  models include it too.
**/
#ifndef VOREL_HARDWARE_CMOS_EXTENDED_BANK_H_
#define VOREL_HARDWARE_CMOS_EXTENDED_BANK_H_

#include <stdint.h>

#include "BoardSettings.h"

// The chipset's ports, as the board's build settings give them.
inline constexpr uint16_t CMOS_EXTENDED_BANK_INDEX_PORT = PcdCmosExtendedBankIndexPort;
inline constexpr uint16_t CMOS_EXTENDED_BANK_DATA_PORT  = PcdCmosExtendedBankDataPort;

inline constexpr unsigned CMOS_EXTENDED_BANK_SIZE       = 128;
inline constexpr uint8_t  CMOS_EXTENDED_BANK_INDEX_MASK = 0x7F;

// The byte that selects what follows a failed assertion, where the board keeps it.
inline constexpr uint8_t CMOS_ASSERT_ACTION_REGISTER = BoardAssertActionRegister;

// What it selects: carry on, a breakpoint and then carry on, or, for this and
// every other value, a dead loop that only a debugger releases.
inline constexpr uint8_t CMOS_ASSERT_ACTION_RETURN     = 0;
inline constexpr uint8_t CMOS_ASSERT_ACTION_BREAKPOINT = 2;
inline constexpr uint8_t CMOS_ASSERT_ACTION_DEAD_LOOP  = 1;

static_assert (CMOS_EXTENDED_BANK_INDEX_MASK + 1u == CMOS_EXTENDED_BANK_SIZE, "the index mask spans the bank");

#endif
