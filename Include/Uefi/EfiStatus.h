/** @file
  EFI_STATUS and the status values, as the module uses them: UINTN wide, with the
  values from EfiStatusValues.h.
**/
#ifndef VOREL_EFI_STATUS_H_
#define VOREL_EFI_STATUS_H_

#include "Base.h"
#include "Uefi/EfiStatusValues.h"

// The same type the values are written in; a UINTN of another width would not compile.
typedef UINTN EFI_STATUS;

#endif
