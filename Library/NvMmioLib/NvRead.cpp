/** @file
  Reads of one settings byte or one 32-bit settings value: through the memory
  window when it passes the probe, otherwise through the port interface.
**/
#include "BuildSettings.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/MemoryOps.h"
#include "Library/NvMmioLib.h"
#include "NvMmioInternal.h"

namespace {

BOOLEAN OffsetWithinRegion (IN UINT32 Offset)
{
  return Offset <= PcdBiosNvramRegionSize;
}

// Copies Length settings bytes from the window: one access of that width.
VOID ReadWindow (IN UINT16 Offset, OUT VOID *Value, IN UINTN Length)
{
  UINT32  Base = NvReadWindowBase ();
  CopyMem (Value, (CONST VOID *)(UINTN)(Base + Offset), Length);
}

}

extern "C" {

UINT8 EFIAPI NvRead8 (IN UINT16 Offset)
{
  ASSERT (OffsetWithinRegion (Offset), "Offset <= _gPcd_BinaryPatch_PcdBiosNvramRegionSize");
  if (!NvWindowUsable ()) {
    return NvPortRead8 (Offset);
  }

  UINT8  Value;
  ReadWindow (Offset, &Value, sizeof (Value));
  return Value;
}

UINT32 EFIAPI NvRead32 (IN UINT16 Offset)
{
  ASSERT (OffsetWithinRegion (Offset), "Offset <= _gPcd_BinaryPatch_PcdBiosNvramRegionSize");
  if (!NvWindowUsable ()) {
    return NvPortRead32 (Offset);
  }

  UINT32  Value;
  ReadWindow (Offset, &Value, sizeof (Value));
  return Value;
}

}
