/** @file
  Debug message records. The record itself is built with the status-code path.
**/
#include "Library/DiagnosticRecordsLib.h"

extern "C" VOID EFIAPI ReportDebugMessage (IN UINT32 ErrorLevel, IN CONST CHAR8 *Format, ...)
{
  (VOID)ErrorLevel;
  (VOID)Format;
}
