/** @file
  The event record of a matched status code: a tag, a header with the event's
  class, code, severity, value and time stamps, and a payload taken from the
  report's data block or from the table. Built in the caller's frame and handed
  to the platform's event log.
**/
#include "VorelEventWorkerPei.h"

#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/MemoryOps.h"
#include "Library/ServicesTableLocator.h"
#include "Library/SystemTimeLib.h"
#include "Ppi/EventLog.h"
#include "VorelEventRecords.h"

namespace {

// After the lookup's increment, a count of at most 1 marks the value's first
// occurrence since start-up: only then does the record carry FirstTime.
constexpr UINT32 FIRST_OCCURRENCE_COUNT = 1;
// Every record stands for one occurrence.
constexpr UINT32 EVENT_HEADER_COUNT = 1;
constexpr UINT16 YEARS_PER_CENTURY = 100;

// Text payloads: where the text lies depends on the event code.
// Code 1: a leading byte followed by the text; both are kept.
constexpr UINT16 TEXT_EVENT_CODE_WITH_LEADING_BYTE = 1;
constexpr UINTN  TEXT_LEADING_BYTE_SIZE            = 1;
// Codes 3 and 4: the text starts at byte 6, and byte 8 carries the severity.
constexpr UINT16 TEXT_EVENT_CODE_WITH_SEVERITY_LOW  = 3;
constexpr UINT16 TEXT_EVENT_CODE_WITH_SEVERITY_HIGH = 4;
constexpr UINTN  TEXT_WITH_SEVERITY_TEXT_OFFSET     = 6;
constexpr UINTN  TEXT_WITH_SEVERITY_SEVERITY_OFFSET = 8;
// Other codes: the text follows one byte that is not kept.
constexpr UINTN  TEXT_PLAIN_TEXT_OFFSET = 1;

// A table text is counted with two zero bytes after it, of which it brings one.
constexpr UINTN TABLE_TEXT_COUNTED_ZEROS = 2;

// The platform has one event log: the first instance of its PPI.
constexpr UINTN EVENT_LOG_PPI_INSTANCE = 0;

// Where a payload lies and how many bytes of it the record takes.
typedef struct {
  CONST UINT8  *Start;
  UINTN        Size;
} EVENT_PAYLOAD;

VOID FillStamp (OUT EVENT_STAMP *Stamp, IN CONST EFI_TIME *Time)
{
  Stamp->Century = (UINT8)(Time->Year / YEARS_PER_CENTURY);
  Stamp->Year    = (UINT8)(Time->Year % YEARS_PER_CENTURY);
  Stamp->Month   = Time->Month;
  Stamp->Day     = Time->Day;
  Stamp->Hour    = Time->Hour;
  Stamp->Minute  = Time->Minute;
}

// LastTime always, FirstTime on a first occurrence only. When the clock cannot be
// read the stamps stay zero: what a failed GetTime leaves behind (raw registers, a
// time that failed validation) is no time to put in the log.
VOID StampHeader (IN OUT EVENT_HEADER *Header, IN UINT32 OccurrenceCount)
{
  EFI_TIME Time;
  ZeroMem (&Time, sizeof (Time));
  if (EFI_ERROR (GetTime (&Time, nullptr))) {
    DEBUG ((DEBUG_ERROR, "Could not get system time for VOREL message!\n"));
    ZeroMem (&Time, sizeof (Time));
  }

  if (OccurrenceCount <= FIRST_OCCURRENCE_COUNT) {
    FillStamp (&Header->FirstTime, &Time);
  }

  FillStamp (&Header->LastTime, &Time);
}

// The text payload at Text, read by the record's event code; codes 3 and 4 also
// replace the header's severity.
VOID LocateTextPayload (IN OUT EVENT_HEADER *Header, IN CONST UINT8 *Text, OUT EVENT_PAYLOAD *Payload)
{
  switch (Header->EventCode) {
    case TEXT_EVENT_CODE_WITH_LEADING_BYTE:
      Payload->Start = Text;
      Payload->Size  = TEXT_LEADING_BYTE_SIZE + AsciiStrSize ((CONST CHAR8 *)(Text + TEXT_LEADING_BYTE_SIZE));
      break;

    case TEXT_EVENT_CODE_WITH_SEVERITY_LOW:
    case TEXT_EVENT_CODE_WITH_SEVERITY_HIGH:
      Header->Severity = Text[TEXT_WITH_SEVERITY_SEVERITY_OFFSET];
      Payload->Start   = Text + TEXT_WITH_SEVERITY_TEXT_OFFSET;
      Payload->Size    = AsciiStrSize ((CONST CHAR8 *)Payload->Start);
      break;

    default:
      Payload->Start = Text + TEXT_PLAIN_TEXT_OFFSET;
      Payload->Size  = AsciiStrSize ((CONST CHAR8 *)Payload->Start);
      break;
  }
}

// Copies the payload after the header, cut to the record's payload area; a cut
// payload makes the result EFI_INVALID_PARAMETER, the record still goes out.
EFI_STATUS AppendPayload (IN OUT EVENT_RECORD *Record, IN CONST EVENT_PAYLOAD *Payload)
{
  EFI_STATUS  Result = EFI_SUCCESS;
  UINTN       Size   = Payload->Size;
  if (Size > EVENT_RECORD_MAXIMUM_DATA) {
    DEBUG ((DEBUG_ERROR, "VorelStatusCodeWorkerConsumer: Data size > %d \n", EVENT_RECORD_MAXIMUM_DATA));
    Size   = EVENT_RECORD_MAXIMUM_DATA;
    Result = EFI_INVALID_PARAMETER;
  }

  Record->Header.Length = (UINT16)(Record->Header.Length + Size);
  CopyMem (Record->Payload, Payload->Start, Size);
  return Result;
}

// The row's text with its zero; Length counts one more zero, which the cleared
// record already holds. An empty text leaves the header alone.
VOID AppendTableText (IN OUT EVENT_RECORD *Record, IN CONST CHAR8 *Text)
{
  UINTN Length = AsciiStrLen (Text);
  if (Length == 0) {
    return;
  }

  Record->Header.Length = (UINT16)(Record->Header.Length + Length + TABLE_TEXT_COUNTED_ZEROS);
  CopyMem (Record->Payload, Text, AsciiStrSize (Text));
}

// A sized or text report without a payload address is refused whole: a record
// that lacked the payload its report announced would misstate the event.
EFI_STATUS RefuseMissingPayload (IN UINT16 Size)
{
  ASSERT (Size == 0, "VorelEventCodeData.DataHeader.Size == 0");
  if (Size == 0) {
    DEBUG ((DEBUG_ERROR, "VorelStatusCodeWorkerConsumer: Data size = 0 \n"));
  }

  return EFI_INVALID_PARAMETER;
}

// Locates the event log anew and gives it the record; Result passes through.
EFI_STATUS HandOffRecord (IN OUT EVENT_RECORD *Record, IN UINT16 RecordTag, IN EFI_STATUS Result)
{
  VOID        *Interface = nullptr;
  EFI_STATUS  Status     = LocatePpi (&gEventLogPpiGuid, EVENT_LOG_PPI_INSTANCE, nullptr, &Interface);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Could not log Pei Event to VOREL! %r\n", Status));
    return Result;
  }

  Record->RecordTag = RecordTag;
  CONST EVENT_LOG_PPI *EventLog = (CONST EVENT_LOG_PPI *)Interface;
  EventLog->Log (EVENT_LOG_RECORD_KIND_EVENT, (UINT16)(Record->Header.Length + EVENT_RECORD_TAG_SIZE), Record);
  return Result;
}

}

extern "C" EFI_STATUS EFIAPI LogEventRecord (
  IN CONST EVENT_DEFINITION  *Definition,
  IN EFI_STATUS_CODE_VALUE   Value,
  IN CONST VOID              *Data OPTIONAL
  )
{
  // Read before anything is printed: a report nested in a message must not change
  // this record's first-occurrence decision.
  UINT32 OccurrenceCount = Definition->OccurrenceCount;

  EVENT_RECORD           Record;
  VOREL_EVENT_CODE_DATA  EventData;
  EVENT_PAYLOAD          Payload;
  ZeroMem (&Record, sizeof (Record));
  ZeroMem (&EventData, sizeof (EventData));
  ZeroMem (&Payload, sizeof (Payload));

  EVENT_HEADER *Header = &Record.Header;
  Header->Length          = sizeof (EVENT_HEADER);
  Header->StatusCodeValue = Value;
  Header->Marker          = EVENT_HEADER_MARKER;
  Header->EventClass      = Definition->EventClass;
  Header->EventCode       = Definition->EventCode;
  StampHeader (Header, OccurrenceCount);
  Header->Severity        = Definition->Severity;
  Header->Count           = EVENT_HEADER_COUNT;

  // A report without a data block reads as an all-zero block: the table text,
  // or the header alone.
  if (Data != nullptr) {
    CopyMem (&EventData, Data, sizeof (EventData));
  }

  EFI_STATUS  Result  = EFI_SUCCESS;
  CONST UINT8 *Address = (CONST UINT8 *)(UINTN)EventData.DataAddress;
  switch (EventData.DataType) {
    case VOREL_DATA_TYPE_SIZED:
      if (EventData.DataAddress == 0) {
        return RefuseMissingPayload (EventData.DataHeader.Size);
      }

      ASSERT (EventData.DataHeader.Size > 0, "VorelEventCodeData.DataHeader.Size > 0");
      Payload.Start = Address;
      Payload.Size  = EventData.DataHeader.Size;
      Result        = AppendPayload (&Record, &Payload);
      break;

    case VOREL_DATA_TYPE_TEXT:
      if (EventData.DataAddress == 0) {
        return RefuseMissingPayload (EventData.DataHeader.Size);
      }

      LocateTextPayload (Header, Address, &Payload);
      Result = AppendPayload (&Record, &Payload);
      break;

    case VOREL_DATA_TYPE_TABLE_TEXT:
      AppendTableText (&Record, Definition->DefaultText);
      break;

    default:
      break;
  }

  return HandOffRecord (&Record, Definition->RecordTag, Result);
}
