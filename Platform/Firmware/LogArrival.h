/** @file
  Each entry a log keeps, told to the host as it arrives: FirmwareLogArrival is
  a call with nothing to do that the host watches (a code hook on its address in
  the emulator, a wrapped symbol natively), so that it notes the virtual time of
  every record the event log keeps and every diagnostic the listener keeps, and
  can show a stage in the order it happened.

  Self-contained on <stdint.h> so the 64-bit tools read the same values.
**/
#ifndef VOREL_PLATFORM_LOG_ARRIVAL_H_
#define VOREL_PLATFORM_LOG_ARRIVAL_H_

#include <stdint.h>

// Which log kept the entry: FirmwareLogArrival's argument.
inline constexpr uint32_t LOG_ARRIVAL_EVENT_RECORD = 1;
inline constexpr uint32_t LOG_ARRIVAL_DIAGNOSTIC   = 2;

extern "C" {

// Called right after a log has kept an entry; the host hooks its address.
void FirmwareLogArrival (uint32_t Log);

}

#endif
