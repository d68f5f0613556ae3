/** @file
  The status-code listener: recognises the module's diagnostics records among
  all reports and keeps a copy of each.
**/
#include "Platform/Firmware/StatusCodeListener.h"

#include "Pi/StatusCode.h"
#include "Platform/Firmware/DiagnosticRecordKind.h"
#include "Platform/Firmware/FirmwareSupport.h"
#include "Platform/Firmware/LogArrival.h"

extern "C" {

DIAGNOSTIC_LOG gDiagnosticLog;

}

namespace {

// Keeps the record's bytes; a record longer than an entry keeps its first
// bytes and its full size, so the host sees that it was cut.
VOID KeepRecord (UINT32 Kind, CONST EFI_STATUS_CODE_DATA *Data)
{
  if (gDiagnosticLog.Count >= DIAGNOSTIC_LOG_MAXIMUM_ENTRIES) {
    gDiagnosticLog.Dropped++;
    return;
  }

  DIAGNOSTIC_LOG_ENTRY  *Entry = &gDiagnosticLog.Entries[gDiagnosticLog.Count++];
  UINTN                 Kept   = (Data->Size < DIAGNOSTIC_LOG_MAXIMUM_RECORD) ? Data->Size : DIAGNOSTIC_LOG_MAXIMUM_RECORD;
  Entry->Kind = Kind;
  Entry->Size = Data->Size;
  FirmwareFillBytes (Entry->Record, sizeof (Entry->Record), 0);
  FirmwareCopyBytes (Entry->Record, (CONST UINT8 *)Data + Data->HeaderSize, Kept);
  FirmwareLogArrival (LOG_ARRIVAL_DIAGNOSTIC);
}

}

extern "C" {

// Entries past Count are never read, so only the counts start again.
VOID EFIAPI DiagnosticLogReset (VOID)
{
  gDiagnosticLog.Count   = 0;
  gDiagnosticLog.Dropped = 0;
}

EFI_STATUS EFIAPI StatusCodeListenerReceive (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value,
  IN CONST VOID             *Data OPTIONAL,
  IN UINT32                 Instance,
  IN CONST EFI_GUID         *CallerId OPTIONAL
  )
{
  (VOID)Type;
  (VOID)Instance;
  (VOID)CallerId;

  CONST EFI_STATUS_CODE_DATA  *Envelope = (CONST EFI_STATUS_CODE_DATA *)Data;
  UINT32                      Kind      = DiagnosticRecordKind (Value, Envelope);
  if (Kind != NOT_A_DIAGNOSTIC_RECORD) {
    KeepRecord (Kind, Envelope);
  }

  return EFI_SUCCESS;
}

}
