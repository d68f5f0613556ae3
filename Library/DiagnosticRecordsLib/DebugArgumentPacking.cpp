/** @file
  The format scan of debug message records: the arguments a format names go
  into the record's 96-byte argument area back to back, in the order the format
  names them, each as whole 32-bit words of the caller's argument list.

  The scan reads the format once, up to its zero:
    - A character other than '%' is plain text and takes nothing.
    - A '%' opens a directive. The flags, widths, precisions and long marks
      after it are passed over (DebugFormatIsFlag, DebugFormatIsLongMark); each
      '*' among them takes one word at once.
    - The first other character is the directive's conversion and takes what
      DebugArgumentSize gives for it, an 8-byte argument as two words, the low
      half first. The scan goes on after it, so "%%" is one directive and the
      second '%' never opens another.
    - A directive cut off by the zero ends on the character before it, which
      takes nothing, and the scan ends there.

  For example, "%a: %*d of %lx%%\n" with Name, 4, Count and Total fills

      bytes  0..3    Name     %a
      bytes  4..7    4        the '*' of %*d
      bytes  8..11   Count    %*d
      bytes 12..19   Total    %lx, the low word first

  and %% takes nothing.

  Twelve %lx, or twenty-four %d, fill the area exactly, which is allowed. An
  argument that would end beyond the area is not stored, and that holds for
  the word of a '*' as well: the scan stops after the overflow assertion, also
  when that assertion returns, and the caller drops the message; the area then
  holds the arguments that did fit.

  The renderer of the platform reads a record back by the same predicates and
  sizes, from the same header, so the module and the renderer cannot take a
  different number of bytes for one format; a format the two read apart would
  shift every argument after the first difference.

  The overflow assertion's record carries its line in this file, as every
  assertion of the module does: a line added or removed above StoreArgument's
  ASSERT changes the record the module reports, and with it the image's
  bytes.
**/
#include "DiagnosticRecords.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/MemoryOps.h"
#include "DebugArgumentPacking.h"

namespace {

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

  for (UINTN Taken = 0; Taken < Size; Taken += DEBUG_ARGUMENT_WORD_SIZE) {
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
      if (DebugFormatIsFlag (*Character)) {
        continue;
      }

      if (DebugFormatIsLongMark (*Character)) {
        Long = TRUE;
        continue;
      }

      if (*Character != '*') {
        break;
      }

      if (!StoreArgument (&Packer, DEBUG_ARGUMENT_WORD_SIZE)) {
        return FALSE;
      }
    }

    // A directive cut off by the end of the format ends on the character before
    // the zero ('%', a flag, the long mark or '*'), which takes no argument.
    if (*Character == '\0') {
      Character--;
    }

    if (!StoreArgument (&Packer, DebugArgumentSize (*Character, Long))) {
      return FALSE;
    }
  }

  return TRUE;
}
