/** @file
  The hooks that take a report while the PEI Foundation has no status-code
  service yet. This module keeps no early log: the report is dropped.
**/
#include "Library/StatusCodeReporting.h"

extern "C" {

EFI_STATUS EFIAPI FallbackStatusCodeInit (VOID)
{
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FallbackStatusCodeReport (
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data
  )
{
  (VOID)Type;
  (VOID)Value;
  (VOID)Instance;
  (VOID)CallerId;
  (VOID)Data;
  return EFI_SUCCESS;
}

}
