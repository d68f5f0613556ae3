/** @file
  The lookup of a status code value in an event definition table: a linear scan
  from slot 0 with a 16-bit index, ending at the first zero value or after the
  last slot. The comparison is on the whole 32-bit value.
**/
#include "VorelEventWorkerPei.h"

extern "C" EVENT_DEFINITION * EFIAPI FindEventDefinition (IN OUT EVENT_DEFINITION *Table, IN EFI_STATUS_CODE_VALUE Value)
{
  for (UINT16 Slot = 0; Slot < EVENT_DEFINITION_TABLE_SLOTS; Slot++) {
    EVENT_DEFINITION *Definition = &Table[Slot];
    if (Definition->StatusCodeValue == EVENT_DEFINITION_END_OF_TABLE) {
      return nullptr;
    }

    if (Definition->StatusCodeValue == Value) {
      Definition->OccurrenceCount++;
      return Definition;
    }
  }

  return nullptr;
}
