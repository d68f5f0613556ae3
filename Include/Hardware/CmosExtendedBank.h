/** @file
  The CMOS extended bank: 128 bytes behind an index port and a data port. The
  bank decodes the low seven bits of the index, so register 0x80 is its byte 0.

  Self-contained on <stdint.h>: the 64-bit device models include it too.
**/
#ifndef VOREL_HARDWARE_CMOS_EXTENDED_BANK_H_
#define VOREL_HARDWARE_CMOS_EXTENDED_BANK_H_

#include <stdint.h>

// The chipset's ports; the module takes its own from the build settings.
inline constexpr uint16_t CMOS_EXTENDED_BANK_INDEX_PORT = 0x72;
inline constexpr uint16_t CMOS_EXTENDED_BANK_DATA_PORT  = 0x73;

inline constexpr unsigned CMOS_EXTENDED_BANK_SIZE       = 128;
inline constexpr uint8_t  CMOS_EXTENDED_BANK_INDEX_MASK = 0x7F;

// The byte that selects what follows a failed assertion.
inline constexpr uint8_t CMOS_ASSERT_ACTION_REGISTER = 0x80;

static_assert (CMOS_EXTENDED_BANK_INDEX_MASK + 1u == CMOS_EXTENDED_BANK_SIZE, "the index mask spans the bank");

#endif
