/** @file
  Memory copy and clear.
**/
#ifndef VOREL_MEMORY_OPS_H_
#define VOREL_MEMORY_OPS_H_

#include "Base.h"

extern "C" {

// Copies Length bytes: forwards in 4-byte words with a byte tail, or backwards
// byte by byte when the destination starts inside the source range.
VOID * EFIAPI CopyMem (OUT VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length);

// Sets Length bytes of Buffer to zero, in 4-byte words with a byte tail.
VOID * EFIAPI ZeroMem (OUT VOID *Buffer, IN UINTN Length);

}

#endif
