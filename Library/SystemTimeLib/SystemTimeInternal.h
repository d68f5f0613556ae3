/** @file
  What the library's own files share: the read of the seven time registers.
**/
#ifndef VOREL_SYSTEM_TIME_INTERNAL_H_
#define VOREL_SYSTEM_TIME_INTERNAL_H_

#include "Library/SystemTimeLib.h"

extern "C" {

// Reads, in this order, seconds, minutes, hours, day, month and year into Time
// (the year zero-extended), then the century register into *Century.
VOID EFIAPI ReadRtcTimeRegisters (OUT EFI_TIME *Time, OUT UINT8 *Century);

}

#endif
