/** @file
  The call the host watches as each log entry arrives (LogArrival.h).
**/
#include "Platform/Firmware/LogArrival.h"

extern "C" {

__attribute__ ((noinline)) void FirmwareLogArrival (uint32_t Log)
{
  // Kept as a real call with its argument in place, for the host to hook.
  __asm__ __volatile__ ("" : : "r" (Log) : "memory");
}

}
