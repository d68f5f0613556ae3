/** @file
  The format scan of debug message records. Each directive takes its arguments
  as whole 32-bit words of the caller's argument list: 8 bytes for a p, X, x or
  d conversion with the long mark, 4 for any other of those and for s, S, a, g,
  t, c, r, 4 for every '*', and none for any other conversion character.
**/
#include "DiagnosticRecords.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/MemoryOps.h"
#include "DebugArgumentPacking.h"

namespace {

constexpr UINTN ARGUMENT_WORD_SIZE = sizeof (UINT32);
constexpr UINTN LONG_ARGUMENT_SIZE = sizeof (UINT64);

// Flags, widths and precisions that a directive passes over.
BOOLEAN IsFlagCharacter (IN CHAR8 Character)
{
  return (Character == '.') || (Character == '-') || (Character == '+') || (Character == ' ') ||
         ((Character >= '0') && (Character <= '9'));
}

BOOLEAN IsLongMark (IN CHAR8 Character)
{
  return (Character == 'l') || (Character == 'L');
}

UINTN ConversionArgumentSize (IN CHAR8 Conversion, IN BOOLEAN Long)
{
  switch (Conversion) {
    case 'p':
    case 'X':
    case 'x':
    case 'd':
      return Long ? LONG_ARGUMENT_SIZE : ARGUMENT_WORD_SIZE;
    case 's':
    case 'S':
    case 'a':
    case 'g':
    case 't':
    case 'c':
    case 'r':
      return ARGUMENT_WORD_SIZE;
    default:
      return 0;
  }
}

// The argument area being filled: where the next argument goes and where it ends.
typedef struct {
  UINT8        *Cursor;
  CONST UINT8  *End;
  va_list      *Marker;
} ARGUMENT_PACKER;

// Takes Size bytes of arguments as consecutive words, the first the low half.
// An argument that would end beyond the area is not stored.
BOOLEAN StoreArgument (IN OUT ARGUMENT_PACKER *Packer, IN UINTN Size)
{
  BOOLEAN  Fits = Size <= (UINTN)(Packer->End - Packer->Cursor);
  ASSERT (Fits, "(CHAR8 *)BaseListMarker <= FormatString");
  if (!Fits) {
    return FALSE;
  }

  for (UINTN Taken = 0; Taken < Size; Taken += ARGUMENT_WORD_SIZE) {
    UINT32  Word = va_arg (*Packer->Marker, UINT32);
    CopyMem (Packer->Cursor, &Word, sizeof (Word));
    Packer->Cursor += sizeof (Word);
  }

  return TRUE;
}

}

extern "C" BOOLEAN EFIAPI PackDebugArguments (
  IN CONST CHAR8  *Format,
  IN va_list      *Marker,
  OUT UINT8       *Area
  )
{
  ARGUMENT_PACKER  Packer;
  Packer.Cursor = Area;
  Packer.End    = Area + DEBUG_MESSAGE_ARGUMENT_AREA_SIZE;
  Packer.Marker = Marker;

  for (CONST CHAR8 *Character = Format; *Character != '\0'; Character++) {
    if (*Character != '%') {
      continue;
    }

    BOOLEAN  Long = FALSE;
    for (Character++; ; Character++) {
      if (IsFlagCharacter (*Character)) {
        continue;
      }

      if (IsLongMark (*Character)) {
        Long = TRUE;
        continue;
      }

      if (*Character != '*') {
        break;
      }

      if (!StoreArgument (&Packer, ARGUMENT_WORD_SIZE)) {
        return FALSE;
      }
    }

    // A directive cut off by the end of the format ends on the character before
    // the zero ('%', a flag, the long mark or '*'), which takes no argument.
    if (*Character == '\0') {
      Character--;
    }

    if (!StoreArgument (&Packer, ConversionArgumentSize (*Character, Long))) {
      return FALSE;
    }
  }

  return TRUE;
}
