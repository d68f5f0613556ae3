/** @file
  Assertion records. The record itself is built with the status-code path.
**/
#include "Library/DiagnosticRecordsLib.h"

extern "C" VOID EFIAPI ReportAssertion (IN CONST CHAR8 *FileName, IN UINT32 LineNumber, IN CONST CHAR8 *Description)
{
  (VOID)FileName;
  (VOID)LineNumber;
  (VOID)Description;
}
