/** @file
  One report replayed into the registered callbacks, the same way by both
  replayers (the emulator's firmware image and the QEMU board): its payload
  placed in the reporter's buffer, the worker-result log emptied, then the report
  made through the services table, so that gWorkerResultLog holds this report's
  answers alone once it returns.

  Inline so that each replayer compiles it into its own frame: the firmware
  image's measured stack and instruction counts are those of its own code.
**/
#ifndef VOREL_PLATFORM_REPORT_REPLAY_STEP_H_
#define VOREL_PLATFORM_REPORT_REPLAY_STEP_H_

#include "Platform/Firmware/EventReporter.h"
#include "Platform/Firmware/WorkerResultLog.h"

// The services table a replayer reports through, read once the payload is placed.
typedef CONST EFI_PEI_SERVICES **(EFIAPI *REPLAY_SERVICES_POINTER)(VOID);

// Returns what ReportStatusCode answered; *PayloadStatus is what placing the
// payload answered (the report is made either way, with the buffer as it is).
inline EFI_STATUS ReplayReportStep (
  IN  REPLAY_SERVICES_POINTER  ServicesPointer,
  IN  CONST EVENT_REPORT       *Request,
  IN  CONST VOID               *Payload,
  IN  UINT32                   PayloadLength,
  OUT EFI_STATUS               *PayloadStatus
  )
{
  *PayloadStatus = EventReporterPlacePayload (Payload, PayloadLength);
  WorkerResultLogReset ();
  return EventReporterReport (ServicesPointer (), Request);
}

#endif
