/** @file
  The status-code listener: recognises the module's diagnostics records among
  all reports and keeps a copy of each.
**/
#include "Platform/Firmware/StatusCodeListener.h"

#include "Pi/StatusCode.h"

extern "C" {

DIAGNOSTIC_LOG gDiagnosticLog;

}

namespace {

#define NOT_A_DIAGNOSTIC_RECORD  0

// The data type GUID that marks a debug message record.
CONST EFI_GUID mDebugRecordDataType = {
  0x9A4E9246, 0xD553, 0x11D5, { 0x87, 0xE2, 0x00, 0x06, 0x29, 0x45, 0xC3, 0xB9 }
};

BOOLEAN SameBytes (CONST VOID *First, CONST VOID *Second, UINTN Length)
{
  CONST UINT8  *Left  = (CONST UINT8 *)First;
  CONST UINT8  *Right = (CONST UINT8 *)Second;
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Left[Index] != Right[Index]) {
      return FALSE;
    }
  }

  return TRUE;
}

VOID CopyBytes (UINT8 *Destination, CONST UINT8 *Source, UINTN Length)
{
  for (UINTN Index = 0; Index < Length; Index++) {
    Destination[Index] = Source[Index];
  }
}

VOID ClearBytes (UINT8 *Buffer, UINTN Length)
{
  for (UINTN Index = 0; Index < Length; Index++) {
    Buffer[Index] = 0;
  }
}

// The log kind of a report, or NOT_A_DIAGNOSTIC_RECORD.
UINT32 RecordKind (EFI_STATUS_CODE_VALUE Value, CONST EFI_STATUS_CODE_DATA *Data)
{
  if (Data == nullptr) {
    return NOT_A_DIAGNOSTIC_RECORD;
  }

  if ((Value == DIAGNOSTIC_DEBUG_MESSAGE_VALUE) && SameBytes (&Data->Type, &mDebugRecordDataType, sizeof (EFI_GUID))) {
    return DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE;
  }

  if (Value == DIAGNOSTIC_ASSERTION_VALUE) {
    return DIAGNOSTIC_LOG_KIND_ASSERTION;
  }

  return NOT_A_DIAGNOSTIC_RECORD;
}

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
  ClearBytes (Entry->Record, sizeof (Entry->Record));
  CopyBytes (Entry->Record, (CONST UINT8 *)Data + Data->HeaderSize, Kept);
}

}

extern "C" {

VOID EFIAPI DiagnosticLogReset (VOID)
{
  ClearBytes ((UINT8 *)&gDiagnosticLog, sizeof (gDiagnosticLog));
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
  UINT32                      Kind      = RecordKind (Value, Envelope);
  if (Kind != NOT_A_DIAGNOSTIC_RECORD) {
    KeepRecord (Kind, Envelope);
  }

  return EFI_SUCCESS;
}

}
