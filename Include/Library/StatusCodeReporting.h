/** @file
  The module's own status reports: the extended-data envelope, the property-mask
  gate and the fallback hooks used while no status-code service exists.
**/
#ifndef VOREL_STATUS_CODE_REPORTING_H_
#define VOREL_STATUS_CODE_REPORTING_H_

#include "Base.h"
#include "BuildSettings.h"
#include "Uefi/EfiStatus.h"
#include "Pi/StatusCode.h"

// Which kinds of report the status-code property mask lets the module make. The
// mask is a build setting, so every test folds away.
inline constexpr BOOLEAN ProgressCodesEnabled (VOID)
{
  return (PcdReportStatusCodePropertyMask & REPORT_STATUS_CODE_PROGRESS_ENABLED) != 0;
}

inline constexpr BOOLEAN ErrorCodesEnabled (VOID)
{
  return (PcdReportStatusCodePropertyMask & REPORT_STATUS_CODE_ERROR_ENABLED) != 0;
}

inline constexpr BOOLEAN DebugCodesEnabled (VOID)
{
  return (PcdReportStatusCodePropertyMask & REPORT_STATUS_CODE_DEBUG_ENABLED) != 0;
}

// Data bytes an envelope can carry after its 20-byte header.
#define STATUS_CODE_MAXIMUM_EXTENDED_DATA  492

extern "C" {

EFI_STATUS EFIAPI ReportStatusCodeWithData (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value,
  IN UINT32                 Instance,
  IN CONST EFI_GUID         *CallerId OPTIONAL,
  IN CONST EFI_GUID         *ExtendedDataGuid OPTIONAL,
  IN CONST VOID             *ExtendedData OPTIONAL,
  IN UINT32                 ExtendedDataSize
  );

EFI_STATUS EFIAPI DispatchStatusCode (
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data
  );

EFI_STATUS EFIAPI FallbackStatusCodeInit (VOID);
EFI_STATUS EFIAPI FallbackStatusCodeReport (
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId,
  IN CONST EFI_STATUS_CODE_DATA  *Data
  );

}

#endif
