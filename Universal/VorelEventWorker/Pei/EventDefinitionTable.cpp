/** @file
  The event definition table as built: 33 rows in slot order, then zero slots up
  to 200. Each row: status code value, event class, event code, severity,
  reserved, occurrence count, record tag, table text (empty in every row).

  The table lives in the module's zero-initialised data, which costs the image
  file nothing; the entry writes the fixed fields of the rows in use from the
  compact list below before anything reads the table.
**/
#include "VorelEventWorkerPei.h"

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
  { 0x801000C1, 0x0A, 0x01, 0x0F, 0x01BF },  //  0
  { 0x801000A0, 0x0A, 0x01, 0x0F, 0x01BF },  //  1
  { 0x801000A1, 0x0A, 0x01, 0x0F, 0x01BF },  //  2
  { 0x801000A2, 0x0A, 0x01, 0x09, 0x01BF },  //  3
  { 0x801000A3, 0x0A, 0x01, 0x09, 0x0187 },  //  4
  { 0x801000A4, 0x0A, 0x02, 0x02, 0x0187 },  //  5
  { 0x801000B1, 0x08, 0x01, 0x0F, 0x01BF },  //  6
  { 0x801000B2, 0x08, 0x02, 0x0F, 0x01BF },  //  7
  { 0x801000BB, 0x14, 0x01, 0x0F, 0x01BF },  //  8
  { 0x801000BC, 0x14, 0x02, 0x0F, 0x01BF },  //  9
  { 0x801000BD, 0x14, 0x03, 0x0F, 0x01BF },  // 10
  { 0x801000BE, 0x14, 0x04, 0x0F, 0x01BF },  // 11
  { 0x801000BF, 0x14, 0x05, 0x0F, 0x01BF },  // 12
  { 0x801000B3, 0x0D, 0x01, 0x0F, 0x01BF },  // 13
  { 0x801000B4, 0x0D, 0x03, 0x0F, 0x01BF },  // 14
  { 0x801000B8, 0x0E, 0x04, 0x0F, 0x01BF },  // 15
  { 0x801000BA, 0x0E, 0x06, 0x0F, 0x01BF },  // 16
  { 0x801000AF, 0x06, 0x02, 0x0F, 0x01BF },  // 17
  { 0x801000AA, 0x03, 0x17, 0x0F, 0x01BF },  // 18
  { 0x801000B0, 0x06, 0x03, 0x0F, 0x01BF },  // 19
  { 0x801000AD, 0x05, 0x03, 0x0F, 0x01BF },  // 20
  { 0x801000A9, 0x03, 0x12, 0x0F, 0x01BF },  // 21
  { 0x801000A5, 0x0A, 0x03, 0x00, 0x01BF },  // 22
  { 0x801000A7, 0x0A, 0x04, 0x00, 0x01BF },  // 23
  { 0x801000C0, 0x14, 0x06, 0x0F, 0x01BF },  // 24
  { 0x801000C7, 0x2A, 0x01, 0x09, 0x01BF },  // 25
  { 0x801000C5, 0x2A, 0x02, 0x09, 0x01BF },  // 26
  { 0x801000C8, 0x2A, 0x04, 0x09, 0x01BF },  // 27
  { 0x801000C9, 0x2A, 0x0B, 0x0F, 0x01BF },  // 28
  { 0x801000CA, 0x2A, 0x06, 0x0F, 0x01BF },  // 29
  { 0x801000CC, 0x2A, 0x09, 0x0F, 0x01BF },  // 30
  { 0x801000C6, 0x2A, 0x0C, 0x0F, 0x01BF },  // 31
  { 0x801000CD, 0x2A, 0x0D, 0x0F, 0x01BF },  // 32
};

static_assert (sizeof (mRowsInUse) / sizeof (mRowsInUse[0]) <= EVENT_DEFINITION_TABLE_SLOTS, "the rows fit the table");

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
}

}
