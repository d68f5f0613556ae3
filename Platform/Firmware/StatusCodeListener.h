/** @file
  The platform's status-code listener: it sees every report that the Foundation
  relays and keeps a copy of each debug message record (value 0x03050000 with
  the debug data type GUID) and each assertion record (value 0x03050007) in
  gDiagnosticLog, for the host side to turn into text.
**/
#ifndef VOREL_PLATFORM_STATUS_CODE_LISTENER_H_
#define VOREL_PLATFORM_STATUS_CODE_LISTENER_H_

#include "Base.h"
#include "Platform/Firmware/DiagnosticLog.h"
#include "Ppi/StatusCodeHandler.h"

extern "C" {

extern DIAGNOSTIC_LOG gDiagnosticLog;

// Empties the log.
VOID EFIAPI DiagnosticLogReset (VOID);

// Shaped as a status-code callback. Data is the report's extended data (an
// EFI_STATUS_CODE_DATA header and its bytes) or null. Always EFI_SUCCESS: a
// listener never fails a report.
EFI_STATUS EFIAPI StatusCodeListenerReceive (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value,
  IN CONST VOID             *Data OPTIONAL,
  IN UINT32                 Instance,
  IN CONST EFI_GUID         *CallerId OPTIONAL
  );

}

#endif
