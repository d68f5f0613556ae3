/** @file
  The queries of the status-code property mask: which kinds of report the
  module makes.
**/
#include "BuildSettings.h"
#include "Library/StatusCodeReporting.h"

extern "C" {

BOOLEAN EFIAPI ProgressCodesEnabled (VOID)
{
  return (PcdReportStatusCodePropertyMask & REPORT_STATUS_CODE_PROGRESS_ENABLED) != 0;
}

BOOLEAN EFIAPI ErrorCodesEnabled (VOID)
{
  return (PcdReportStatusCodePropertyMask & REPORT_STATUS_CODE_ERROR_ENABLED) != 0;
}

BOOLEAN EFIAPI DebugCodesEnabled (VOID)
{
  return (PcdReportStatusCodePropertyMask & REPORT_STATUS_CODE_DEBUG_ENABLED) != 0;
}

}
