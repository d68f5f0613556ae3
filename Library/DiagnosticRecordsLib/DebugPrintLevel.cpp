/** @file
  The print level of debug messages, selected by the management controller's
  settings byte 0x275 and read anew for every message.
**/
#include "Hardware/ManagementController.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/NvMmioLib.h"

namespace {

constexpr UINT8 PRINT_LEVEL_SELECT_NONE = 0;
constexpr UINT8 PRINT_LEVEL_SELECT_ERRORS = 1;
constexpr UINT8 PRINT_LEVEL_SELECT_INFO = 2;
constexpr UINT8 PRINT_LEVEL_SELECT_VERBOSE = 3;
constexpr UINT8 PRINT_LEVEL_SELECT_CUSTOM = 9;
constexpr UINT8 PRINT_LEVEL_SELECT_ALL = 10;

constexpr UINT32 PRINT_LEVEL_NONE = 0x00000000u;
constexpr UINT32 PRINT_LEVEL_ERRORS = 0x80000000u;
constexpr UINT32 PRINT_LEVEL_INFO = 0x80000046u;
constexpr UINT32 PRINT_LEVEL_VERBOSE = 0x80004046u;
constexpr UINT32 PRINT_LEVEL_ALL = 0x804041CEu;

}

extern "C" UINT32 EFIAPI ReadDebugPrintLevel (VOID)
{
  switch (NvRead8 (MC_SETTING_PRINT_LEVEL_SELECTION)) {
    case PRINT_LEVEL_SELECT_NONE:
      return PRINT_LEVEL_NONE;
    case PRINT_LEVEL_SELECT_ERRORS:
      return PRINT_LEVEL_ERRORS;
    case PRINT_LEVEL_SELECT_INFO:
      return PRINT_LEVEL_INFO;
    case PRINT_LEVEL_SELECT_VERBOSE:
      return PRINT_LEVEL_VERBOSE;
    case PRINT_LEVEL_SELECT_CUSTOM:
      return NvRead32 (MC_SETTING_PRINT_LEVEL_CUSTOM);
    case PRINT_LEVEL_SELECT_ALL:
      return PRINT_LEVEL_ALL;
    default:
      return PRINT_LEVEL_NONE;
  }
}
