/** @file
  The platform's event-log PPI: its Log member keeps each event record in the
  management event log (EventLogStorage.h).
**/
#ifndef VOREL_PLATFORM_EVENT_LOG_PPI_H_
#define VOREL_PLATFORM_EVENT_LOG_PPI_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Platform/Firmware/EventLogStorage.h"
#include "Ppi/EventLog.h"
#include "VorelEventRecords.h"

static_assert (EVENT_LOG_MAXIMUM_RECORD == sizeof (EVENT_RECORD), "an entry holds the largest event record");

extern "C" {

extern EVENT_LOG_STORAGE gEventLog;

// Installs the event-log PPI in the Foundation's PPI database. A platform without
// an event log simply never calls it.
EFI_STATUS EFIAPI EventLogInstall (IN CONST EFI_PEI_SERVICES **PeiServices);

// Empties the log and lets it accept Capacity entries (the storage's size when
// Capacity is larger).
VOID EFIAPI EventLogReset (IN UINT32 Capacity);

// The PPI's Log member: keeps a copy of an event record. EFI_INVALID_PARAMETER for
// a null record or a size of 0 or above EVENT_LOG_MAXIMUM_RECORD, EFI_UNSUPPORTED
// for another kind than EVENT_LOG_RECORD_KIND_EVENT, EFI_OUT_OF_RESOURCES when the
// log is full; the log keeps what it holds in every such case.
EFI_STATUS EFIAPI EventLogKeepRecord (IN UINT32 RecordKind, IN UINT16 Size, IN CONST VOID *Record);

}

#endif
