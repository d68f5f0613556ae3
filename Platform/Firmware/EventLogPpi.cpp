/** @file
  The management event log: keeps each event record handed to the event-log PPI.
**/
#include "Platform/Firmware/EventLogPpi.h"

#include "Platform/Firmware/FirmwareSupport.h"
#include "Platform/Firmware/LogArrival.h"

extern "C" {

EVENT_LOG_STORAGE gEventLog;

}

namespace {

// Changes nothing, so the caller does the counting. The order decides the status: a null record
// gets EFI_INVALID_PARAMETER even when the log is full.
EFI_STATUS CheckRecord (UINT32 RecordKind, UINT16 Size, CONST VOID *Record)
{
  if ((Record == nullptr) || (Size == 0) || (Size > EVENT_LOG_MAXIMUM_RECORD)) {
    return EFI_INVALID_PARAMETER;
  }

  if (RecordKind != EVENT_LOG_RECORD_KIND_EVENT) {
    return EFI_UNSUPPORTED;
  }

  // Capacity starts at zero in static storage, so until EventLogReset sets it, valid records are
  // refused here.
  if (gEventLog.Count >= gEventLog.Capacity) {
    return EFI_OUT_OF_RESOURCES;
  }

  return EFI_SUCCESS;
}

CONST EVENT_LOG_PPI mEventLogPpi = { EventLogKeepRecord };

// The PPI database keeps a pointer to this descriptor, so it has static storage.
CONST EFI_PEI_PPI_DESCRIPTOR mEventLogPpiDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gEventLogPpiGuid),
  const_cast<EVENT_LOG_PPI *>(&mEventLogPpi)
};

}

extern "C" {

EFI_STATUS EFIAPI EventLogInstall (IN CONST EFI_PEI_SERVICES **PeiServices)
{
  return (*PeiServices)->InstallPpi (PeiServices, &mEventLogPpiDescriptor);
}

// Entries past Count are never read, so only the counts start again.
VOID EFIAPI EventLogReset (IN UINT32 Capacity)
{
  gEventLog.Count    = 0;
  gEventLog.Calls    = 0;
  gEventLog.Refused  = 0;
  // Capped so Count can safely index Entries: 100 becomes 64, 10 stays 10, and 0 refuses every
  // record.
  gEventLog.Capacity = (Capacity < EVENT_LOG_MAXIMUM_ENTRIES) ? Capacity : EVENT_LOG_MAXIMUM_ENTRIES;
}

EFI_STATUS EFIAPI EventLogKeepRecord (IN UINT32 RecordKind, IN UINT16 Size, IN CONST VOID *Record)
{
  // Counted before the check, so Calls equals Count plus Refused after each call.
  gEventLog.Calls++;

  EFI_STATUS Status = CheckRecord (RecordKind, Size, Record);
  if (EFI_ERROR (Status)) {
    gEventLog.Refused++;
    return Status;
  }

  EVENT_LOG_ENTRY *Entry = &gEventLog.Entries[gEventLog.Count];
  Entry->RecordKind = RecordKind;
  Entry->Size       = Size;
  // Bytes past Size keep what an earlier record left there, so readers must go by Size.
  FirmwareCopyBytes (Entry->Record, Record, Size);
  gEventLog.Count++;
  FirmwareLogArrival (LOG_ARRIVAL_EVENT_RECORD);
  return EFI_SUCCESS;
}

}
