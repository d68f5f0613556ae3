/** @file
  The 16-byte GUID in the standard UEFI layout.
**/
#ifndef VOREL_EFI_GUID_H_
#define VOREL_EFI_GUID_H_

#include "Base.h"

/* Lays a GUID out as three integers and eight single bytes without padding, which lets CompareGuid
   and CopyGuid treat it as two 64-bit halves. */
typedef struct {
  UINT32  Data1;
  UINT16  Data2;
  UINT16  Data3;
  UINT8   Data4[8];
} EFI_GUID;

static_assert (sizeof (EFI_GUID) == 16, "EFI_GUID is 16 bytes");
static_assert (offsetof (EFI_GUID, Data2) == 4, "EFI_GUID.Data2 at 4");
static_assert (offsetof (EFI_GUID, Data3) == 6, "EFI_GUID.Data3 at 6");
static_assert (offsetof (EFI_GUID, Data4) == 8, "EFI_GUID.Data4 at 8");

#endif
