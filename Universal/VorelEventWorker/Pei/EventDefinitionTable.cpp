/** @file
  The event definition table as built: the board's rows in slot order, then zero
  slots up to 200. Each row: status code value, event class, event code,
  severity, reserved, occurrence count, record tag, table text.

  The table lives in the module's zero-initialised data, which costs the image
  file nothing; the entry writes the fixed fields of the rows in use, and the
  texts of the rows that have one, from the compact lists below before anything
  reads the table. Both lists are written from the board file
  (Boards/<board>/board.toml) when the module is built.
**/
#include "VorelEventWorkerPei.h"
#include "Library/BaseSupport.h"
#include "Library/MemoryOps.h"

namespace {

// The fields fixed when the module is built, one entry per row in use. Every
// other byte of a row (reserved, counter, text) is zero as built.
typedef struct {
  EFI_STATUS_CODE_VALUE  StatusCodeValue;
  UINT8                  EventClass;
  UINT8                  EventCode;
  UINT8                  Severity;
  UINT16                 RecordTag;
} EVENT_DEFINITION_FIXED_FIELDS;

constexpr EVENT_DEFINITION_FIXED_FIELDS mRowsInUse[] = {
#include "EventDefinitionRows.inc"
};

static_assert (sizeof (mRowsInUse) / sizeof (mRowsInUse[0]) <= EVENT_DEFINITION_TABLE_SLOTS, "the rows fit the table");

// The table text of a row that has one; the list ends with a null text.
typedef struct {
  UINT8         Slot;
  CONST CHAR8   *Text;
} EVENT_DEFINITION_TEXT;

constexpr EVENT_DEFINITION_TEXT mRowTexts[] = {
#include "EventDefinitionTexts.inc"
  { 0, NULL }
};

}

extern "C" {

EVENT_DEFINITION EventDefinitionTable[EVENT_DEFINITION_TABLE_SLOTS];

VOID EFIAPI BuildEventDefinitionTable (OUT EVENT_DEFINITION *Table)
{
  for (UINTN Slot = 0; Slot < sizeof (mRowsInUse) / sizeof (mRowsInUse[0]); Slot++) {
    CONST EVENT_DEFINITION_FIXED_FIELDS *Fixed = &mRowsInUse[Slot];
    Table[Slot].StatusCodeValue = Fixed->StatusCodeValue;
    Table[Slot].EventClass      = Fixed->EventClass;
    Table[Slot].EventCode       = Fixed->EventCode;
    Table[Slot].Severity        = Fixed->Severity;
    Table[Slot].RecordTag       = Fixed->RecordTag;
  }

  for (CONST EVENT_DEFINITION_TEXT *Entry = mRowTexts; Entry->Text != NULL; Entry++) {
    CopyMem (Table[Entry->Slot].DefaultText, Entry->Text, AsciiStrSize (Entry->Text));
  }
}

}
