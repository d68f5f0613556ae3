/** @file
  The HOB layer: walking the list by type, finding GUID HOBs by name, creating
  GUID HOBs. Searches return the HOB itself; creation returns its data area.
**/
#ifndef VOREL_HOB_ACCESS_H_
#define VOREL_HOB_ACCESS_H_

#include "Base.h"
#include "Pi/Hob.h"

extern "C" {

VOID * EFIAPI GetHobListStart (VOID);
VOID * EFIAPI NewHob (IN UINT16 Type, IN UINT16 Length);
VOID * EFIAPI FindNextHobOfType (IN UINT16 Type, IN CONST VOID *HobStart);
VOID * EFIAPI FindNextGuidHob (IN CONST EFI_GUID *Guid, IN CONST VOID *HobStart);
VOID * EFIAPI FindGuidHob (IN CONST EFI_GUID *Guid);
VOID * EFIAPI CreateGuidHob (IN CONST EFI_GUID *Guid, IN UINT32 DataLength);
VOID * EFIAPI AddGuidDataHob (IN CONST EFI_GUID *Guid, IN CONST VOID *Data, IN UINT32 DataLength);

}

#endif
