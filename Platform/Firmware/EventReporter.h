/** @file
  The reporter: plays a firmware component that reports a status code with a
  VOREL_EVENT_CODE_DATA block, through the services table's ReportStatusCode, so
  the report reaches every status-code listener the way the platform delivers it.

  The block and the payload live in fixed static storage (gEventReporter), where a
  host can write a payload and read back what was reported. Every field of the
  block is chosen by the report: the data type, a Size that need not match the
  payload's length, the payload's address (the reporter's buffer, an address given
  as it stands, 0 among them) or no data block at all.
**/
#ifndef VOREL_PLATFORM_EVENT_REPORTER_H_
#define VOREL_PLATFORM_EVENT_REPORTER_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Pi/StatusCode.h"
#include "Platform/Firmware/EventReport.h"
#include "VorelEventRecords.h"

typedef struct {
  // The block of the last report.
  VOREL_EVENT_CODE_DATA  Block;
  // What ReportStatusCode returned for the last report.
  EFI_STATUS             LastStatus;
  // Bytes placed in Payload; the rest of the buffer is zero.
  UINT32                 PayloadLength;
  UINT8                  Payload[EVENT_REPORTER_PAYLOAD_CAPACITY];
} EVENT_REPORTER_STORAGE;

static_assert (sizeof (EFI_STATUS_CODE_TYPE) == sizeof (uint32_t), "EVENT_REPORT.Type holds a status-code type");
static_assert (sizeof (EFI_STATUS_CODE_VALUE) == sizeof (uint32_t), "EVENT_REPORT.Value holds a status-code value");
static_assert (offsetof (EVENT_REPORTER_STORAGE, LastStatus) == 32, "LastStatus at 32");
static_assert (offsetof (EVENT_REPORTER_STORAGE, PayloadLength) == 36, "PayloadLength at 36");
static_assert (offsetof (EVENT_REPORTER_STORAGE, Payload) == EVENT_REPORTER_PAYLOAD_OFFSET, "Payload where hosts look for it");

extern "C" {

extern EVENT_REPORTER_STORAGE gEventReporter;

// Clears the payload buffer and places Length bytes of Bytes at its start.
// EFI_INVALID_PARAMETER, with the buffer unchanged, when Length exceeds the buffer
// or Bytes is null with a non-zero Length.
EFI_STATUS EFIAPI EventReporterPlacePayload (IN CONST VOID *Bytes, IN UINT32 Length);

// Fills the block as Report says and reports Report->Type and Report->Value with it
// through the services table. Returns ReportStatusCode's status, also kept in
// gEventReporter.LastStatus; EFI_INVALID_PARAMETER for an unknown placement.
EFI_STATUS EFIAPI EventReporterReport (IN CONST EFI_PEI_SERVICES **PeiServices, IN CONST EVENT_REPORT *Report);

}

#endif
