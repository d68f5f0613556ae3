/** @file
  Packing of a debug message's arguments into its record, by scanning the format.
**/
#ifndef VOREL_DEBUG_ARGUMENT_PACKING_H_
#define VOREL_DEBUG_ARGUMENT_PACKING_H_

#include "Base.h"

extern "C" {

// Stores the arguments that Format names back to back into the 96-byte argument
// area (4 or 8 bytes each). Returns FALSE, after the overflow assertion, when
// they would not fit; the area then holds the arguments that did.
BOOLEAN EFIAPI PackDebugArguments (
  IN CONST CHAR8  *Format,
  IN va_list      *Marker,
  OUT UINT8       *Area
  );

}

#endif
