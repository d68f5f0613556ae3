/** @file
  Entry of the module.
**/
#include "Pi/PeiServices.h"

extern "C" EFI_STATUS EFIAPI PeimEntryPoint (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  (VOID)FileHandle;
  (VOID)PeiServices;
  return EFI_SUCCESS;
}
