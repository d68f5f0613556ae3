/** @file
  System time over the CMOS real-time clock.
**/
#include "Library/SystemTimeLib.h"

extern "C" EFI_STATUS EFIAPI SystemTimeLibConstructor (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  (VOID)FileHandle;
  (VOID)PeiServices;
  return EFI_SUCCESS;
}
