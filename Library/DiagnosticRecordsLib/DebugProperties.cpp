/** @file
  The queries of the debug property mask that every diagnostics site asks first.
**/
#include "BuildSettings.h"
#include "Library/DiagnosticRecordsLib.h"

extern "C" {

BOOLEAN EFIAPI DebugMessagesEnabled (VOID)
{
  return (PcdDebugPropertyMask & DEBUG_PROPERTY_PRINT_ENABLED) != 0;
}

BOOLEAN EFIAPI AssertionsEnabled (VOID)
{
  return (PcdDebugPropertyMask & DEBUG_PROPERTY_ASSERT_ENABLED) != 0;
}

}
