/** @file
  The print level of debug messages, selected by the management controller's
  settings byte 0x275 and read anew for every message.
**/
#include "Hardware/ManagementController.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/NvMmioLib.h"

extern "C" UINT32 EFIAPI ReadDebugPrintLevel (VOID)
{
  switch (NvRead8 (MC_SETTING_PRINT_LEVEL_SELECTION)) {
    case MC_PRINT_LEVEL_SELECT_NONE:
      return MC_PRINT_LEVEL_NONE;
    case MC_PRINT_LEVEL_SELECT_ERRORS:
      return MC_PRINT_LEVEL_ERRORS;
    case MC_PRINT_LEVEL_SELECT_INFO:
      return MC_PRINT_LEVEL_INFO;
    case MC_PRINT_LEVEL_SELECT_VERBOSE:
      return MC_PRINT_LEVEL_VERBOSE;
    case MC_PRINT_LEVEL_SELECT_CUSTOM:
      return NvRead32 (MC_SETTING_PRINT_LEVEL_CUSTOM);
    case MC_PRINT_LEVEL_SELECT_ALL:
      return MC_PRINT_LEVEL_ALL;
    default:
      return MC_PRINT_LEVEL_NONE;
  }
}
