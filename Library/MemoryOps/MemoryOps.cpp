/** @file
  Memory copy and clear. A range that would wrap past the top of the 4 GiB
  address space is reported and left untouched.
**/
#include "Library/MemoryOps.h"
#include "Library/DiagnosticRecordsLib.h"

namespace {

// TRUE when Length bytes from Address stay below the top of the address space.
BOOLEAN RangeFits (CONST VOID *Address, UINTN Length)
{
  return (Length - 1) <= (MAX_ADDRESS - (UINTN)Address);
}

// Buffers are copied and cleared four words at a time, then a word at a time,
// then by bytes: a record of 258 bytes takes 16 rounds.
constexpr UINTN kWordsPerRound = 4;
constexpr UINTN kRoundSize     = kWordsPerRound * sizeof (UINT32);

VOID CopyForwards (UINT8 *Destination, CONST UINT8 *Source, UINTN Length)
{
  while (Length >= kRoundSize) {
    UNALIGNED_UINT32        *To   = (UNALIGNED_UINT32 *)Destination;
    CONST UNALIGNED_UINT32  *From = (CONST UNALIGNED_UINT32 *)Source;
    To[0]        = From[0];
    To[1]        = From[1];
    To[2]        = From[2];
    To[3]        = From[3];
    Destination += kRoundSize;
    Source      += kRoundSize;
    Length      -= kRoundSize;
  }

  while (Length >= sizeof (UINT32)) {
    *(UNALIGNED_UINT32 *)Destination = *(CONST UNALIGNED_UINT32 *)Source;
    Destination += sizeof (UINT32);
    Source      += sizeof (UINT32);
    Length      -= sizeof (UINT32);
  }

  while (Length > 0) {
    *Destination++ = *Source++;
    Length--;
  }
}

VOID ClearForwards (UINT8 *Destination, UINTN Length)
{
  while (Length >= kRoundSize) {
    UNALIGNED_UINT32 *To = (UNALIGNED_UINT32 *)Destination;
    To[0]        = 0;
    To[1]        = 0;
    To[2]        = 0;
    To[3]        = 0;
    Destination += kRoundSize;
    Length      -= kRoundSize;
  }

  while (Length >= sizeof (UINT32)) {
    *(UNALIGNED_UINT32 *)Destination = 0;
    Destination += sizeof (UINT32);
    Length      -= sizeof (UINT32);
  }

  while (Length > 0) {
    *Destination++ = 0;
    Length--;
  }
}

VOID CopyBackwards (UINT8 *Destination, CONST UINT8 *Source, UINTN Length)
{
  while (Length > 0) {
    Length--;
    Destination[Length] = Source[Length];
  }
}

}

extern "C" {

VOID * EFIAPI CopyMem (OUT VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length)
{
  if (Length == 0) {
    return DestinationBuffer;
  }

  BOOLEAN DestinationFits = RangeFits (DestinationBuffer, Length);
  BOOLEAN SourceFits      = RangeFits (SourceBuffer, Length);
  ASSERT (DestinationFits, "(Length - 1) <= (MAX_ADDRESS - (UINTN)DestinationBuffer)");
  ASSERT (SourceFits, "(Length - 1) <= (MAX_ADDRESS - (UINTN)SourceBuffer)");
  if (!DestinationFits || !SourceFits) {
    return DestinationBuffer;
  }

  UINT8        *Destination = (UINT8 *)DestinationBuffer;
  CONST UINT8  *Source      = (CONST UINT8 *)SourceBuffer;
  // The distance is taken as an address difference: a source range that ends at
  // the top of the address space has no end address to compare with.
  UINTN        Distance     = (UINTN)Destination - (UINTN)Source;
  if ((Distance != 0) && (Distance < Length)) {
    CopyBackwards (Destination, Source, Length);
  } else if (Distance != 0) {
    CopyForwards (Destination, Source, Length);
  }

  return DestinationBuffer;
}

VOID * EFIAPI ZeroMem (OUT VOID *Buffer, IN UINTN Length)
{
  if (Length == 0) {
    return Buffer;
  }

  ASSERT (Buffer != nullptr, "Buffer != ((void *) 0)");
  BOOLEAN BufferFits = RangeFits (Buffer, Length);
  ASSERT (BufferFits, "(Length - 1) <= (MAX_ADDRESS - (UINTN)Buffer)");
  if ((Buffer == nullptr) || !BufferFits) {
    return Buffer;
  }

  ClearForwards ((UINT8 *)Buffer, Length);
  return Buffer;
}

}
