/** @file
  The ACPI power-management timer: a free-running counter at 3.579545 MHz, read
  as a 32-bit port at offset 8 of the ACPI I/O block.

  Self-contained on <stdint.h>: the 64-bit device models include it too.
**/
#ifndef VOREL_HARDWARE_ACPI_PM_TIMER_H_
#define VOREL_HARDWARE_ACPI_PM_TIMER_H_

#include <stdint.h>

inline constexpr uint16_t ACPI_PM_TIMER_OFFSET    = 0x08;
inline constexpr uint32_t ACPI_PM_TIMER_FREQUENCY = 3579545;  // Hz, fixed by ACPI
inline constexpr uint32_t ACPI_PM_TIMER_24_BIT_MASK = 0x00FFFFFF;

// 3579 ticks of 3.579545 MHz is one millisecond, the fraction dropped.
inline constexpr uint32_t ACPI_PM_TIMER_TICKS_PER_MILLISECOND = 3579;

static_assert (ACPI_PM_TIMER_TICKS_PER_MILLISECOND == ACPI_PM_TIMER_FREQUENCY / 1000, "ticks of one millisecond");
static_assert ((ACPI_PM_TIMER_OFFSET & 3) == 0, "the timer is a dword port");

#endif
