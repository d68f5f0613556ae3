/** @file
  The module's own status reports: the extended-data envelope, the property-mask
  gate and the fallback hooks used while no status-code service exists.
**/
#ifndef VOREL_STATUS_CODE_REPORTING_H_
#define VOREL_STATUS_CODE_REPORTING_H_

#include "Base.h"
#include "Uefi/EfiStatus.h"
#include "Pi/StatusCode.h"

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

BOOLEAN EFIAPI ProgressCodesEnabled (VOID);
BOOLEAN EFIAPI ErrorCodesEnabled (VOID);
BOOLEAN EFIAPI DebugCodesEnabled (VOID);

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
