/** @file
  Unaligned 64-bit reads and writes, and the GUID compare and copy built on them.
**/
#include "Library/BaseSupport.h"

namespace {

constexpr UINTN kGuidHalf = sizeof (UINT64);

}

extern "C" {

UINT64 EFIAPI ReadUnaligned64 (IN CONST VOID *Buffer)
{
  // The unaligned type tells the compiler not to assume 8-byte alignment for Buffer.
  return *(CONST UNALIGNED_UINT64 *)Buffer;
}

UINT64 EFIAPI WriteUnaligned64 (OUT VOID *Buffer, IN UINT64 Value)
{
  *(UNALIGNED_UINT64 *)Buffer = Value;
  return Value;
}

// Compares raw bytes in two halves and reads the second only if the first matches. Neither pointer
// is tested for null.
BOOLEAN EFIAPI CompareGuid (IN CONST EFI_GUID *Guid1, IN CONST EFI_GUID *Guid2)
{
  CONST UINT8 *First  = (CONST UINT8 *)Guid1;
  CONST UINT8 *Second = (CONST UINT8 *)Guid2;
  return (ReadUnaligned64 (First) == ReadUnaligned64 (Second)) &&
         (ReadUnaligned64 (First + kGuidHalf) == ReadUnaligned64 (Second + kGuidHalf));
}

EFI_GUID * EFIAPI CopyGuid (OUT EFI_GUID *DestinationGuid, IN CONST EFI_GUID *SourceGuid)
{
  UINT8       *Destination = (UINT8 *)DestinationGuid;
  CONST UINT8 *Source      = (CONST UINT8 *)SourceGuid;
  // The first half is written before the second is read, so the two GUIDs must not partly overlap;
  // copying one onto itself changes nothing.
  WriteUnaligned64 (Destination, ReadUnaligned64 (Source));
  WriteUnaligned64 (Destination + kGuidHalf, ReadUnaligned64 (Source + kGuidHalf));
  return DestinationGuid;
}

}
