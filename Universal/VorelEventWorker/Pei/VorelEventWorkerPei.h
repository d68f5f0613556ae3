/** @file
  The module's own types: the event definition row and table, the lookup over a
  table, the entry and the worker callback.
**/
#ifndef VOREL_EVENT_WORKER_PEI_H_
#define VOREL_EVENT_WORKER_PEI_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Pi/StatusCode.h"
#include "Ppi/StatusCodeHandler.h"

// Slots of the event definition table; the rows in use are packed from slot 0.
#define EVENT_DEFINITION_TABLE_SLOTS  200
// A row whose value is 0 ends the table.
#define EVENT_DEFINITION_END_OF_TABLE  0
// Room for the zero-terminated table text; at most 226 characters are used, so the
// text, its zero and one more zero fit a record's 228-byte payload.
#define EVENT_DEFINITION_TEXT_SIZE    230

typedef struct {
  EFI_STATUS_CODE_VALUE  StatusCodeValue;
  UINT8                  EventClass;
  UINT8                  EventCode;
  UINT8                  Severity;
  UINT8                  Reserved;
  // Hits since start-up, counted by the lookup; 1 or less after it means the first.
  UINT32                 OccurrenceCount;
  UINT16                 RecordTag;
  CHAR8                  DefaultText[EVENT_DEFINITION_TEXT_SIZE];
} EVENT_DEFINITION;

static_assert (sizeof (EVENT_DEFINITION) == 244, "an event definition row is 244 bytes");
static_assert (offsetof (EVENT_DEFINITION, EventClass) == 4, "EventClass at 4");
static_assert (offsetof (EVENT_DEFINITION, EventCode) == 5, "EventCode at 5");
static_assert (offsetof (EVENT_DEFINITION, Severity) == 6, "Severity at 6");
static_assert (offsetof (EVENT_DEFINITION, Reserved) == 7, "Reserved at 7");
static_assert (offsetof (EVENT_DEFINITION, OccurrenceCount) == 8, "OccurrenceCount at 8");
static_assert (offsetof (EVENT_DEFINITION, RecordTag) == 12, "RecordTag at 12");
static_assert (offsetof (EVENT_DEFINITION, DefaultText) == 14, "DefaultText at 14");
static_assert (sizeof (EVENT_DEFINITION) * EVENT_DEFINITION_TABLE_SLOTS == 48800, "the table is 48,800 bytes");

extern "C" {

// The module's table, in its writable data: the counters grow as rows are hit.
extern EVENT_DEFINITION EventDefinitionTable[EVENT_DEFINITION_TABLE_SLOTS];

// Writes the fields fixed at build time (value, class, code, severity, tag) of
// every row in use, and the text of every row that has one, into Table, a zeroed
// table as the image is loaded; counters and the slots after the last row are
// left as they are.
VOID EFIAPI BuildEventDefinitionTable (OUT EVENT_DEFINITION *Table);

// The row of Table (EVENT_DEFINITION_TABLE_SLOTS slots) whose value is Value, with
// its counter already raised by one; null when no row before the end lists it.
EVENT_DEFINITION * EFIAPI FindEventDefinition (IN OUT EVENT_DEFINITION *Table, IN EFI_STATUS_CODE_VALUE Value);

// Builds the event record of a matched row for Value and the report's data block,
// and hands it to the platform's event log; returns the worker's result.
EFI_STATUS EFIAPI LogEventRecord (IN CONST EVENT_DEFINITION *Definition, IN EFI_STATUS_CODE_VALUE Value, IN CONST VOID *Data OPTIONAL);

EFI_STATUS EFIAPI PeimEntryPoint (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);

EFI_STATUS EFIAPI VorelEventWorkerPeiDriverEntryPoint (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);

// The worker the status-code handler calls for every report (STATUS_CODE_CALLBACK).
EFI_STATUS EFIAPI VorelStatusCodeWorkerConsumer (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value,
  IN CONST VOID             *Data OPTIONAL,
  IN UINT32                 Instance,
  IN CONST EFI_GUID         *CallerId OPTIONAL
  );

}

#endif
