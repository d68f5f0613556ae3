/** @file
  ASCII string length, size and copy.
**/
#include "BuildSettings.h"
#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"

extern "C" {

UINTN EFIAPI AsciiStrLen (IN CONST CHAR8 *String)
{
  ASSERT (String != nullptr, "String != ((void *) 0)");
  // Needed besides the ASSERT, because a failed assertion can return, depending on the configured
  // action.
  if (String == nullptr) {
    return 0;
  }

  UINTN Length = 0;
  while (String[Length] != '\0') {
    // A configured limit of 0 turns the length check off.
    if (PcdMaximumAsciiStringLength != 0) {
      ASSERT (Length < PcdMaximumAsciiStringLength, "Length < _gPcd_FixedAtBuild_PcdMaximumAsciiStringLength");
    }
    Length++;
  }

  return Length;
}

// Counts the terminator, so "abc" gives 4; a null String gives 1 if the assertion returns.
UINTN EFIAPI AsciiStrSize (IN CONST CHAR8 *String)
{
  return AsciiStrLen (String) + 1;
}

CHAR8 * EFIAPI AsciiStrCopy (OUT CHAR8 *Destination, IN CONST CHAR8 *Source)
{
  // An overlapping copy would overwrite its own terminator, so it is refused.
  BOOLEAN DestinationValid = Destination != nullptr;
  ASSERT (DestinationValid, "Destination != ((void *) 0)");
  // The subtraction is unsigned, so a Destination below Source wraps to a huge distance and passes
  // here; the mirrored test below covers that side. For "abc" at 0x1000, a Destination of 0x1003
  // fails (3 > 3) and 0x1004 passes.
  BOOLEAN DestinationAfterSource = ((UINTN)Destination - (UINTN)Source) > AsciiStrLen (Source);
  ASSERT (DestinationAfterSource, "(UINTN)(Destination - Source) > AsciiStrLen (Source)");
  BOOLEAN SourceAfterDestination = ((UINTN)Source - (UINTN)Destination) > AsciiStrLen (Source);
  ASSERT (SourceAfterDestination, "(UINTN)(Source - Destination) > AsciiStrLen (Source)");
  // A refused copy leaves Destination untouched, yet the return value is the same as after a
  // successful one.
  if (!DestinationValid || (Source == nullptr) || !DestinationAfterSource || !SourceAfterDestination) {
    return Destination;
  }

  CHAR8 *Cursor = Destination;
  while ((*Cursor++ = *Source++) != '\0') {
  }

  return Destination;
}

}
