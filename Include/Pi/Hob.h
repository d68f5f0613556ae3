/** @file
  Hand-off blocks: the generic 8-byte header and the GUID extension HOB.
**/
#ifndef VOREL_HOB_H_
#define VOREL_HOB_H_

#include "Base.h"
#include "Uefi/EfiGuid.h"

#define EFI_HOB_TYPE_GUID_EXTENSION  0x0004
#define EFI_HOB_TYPE_END_OF_HOB_LIST 0xFFFF

typedef struct {
  UINT16  HobType;
  UINT16  HobLength;
  UINT32  Reserved;
} EFI_HOB_GENERIC_HEADER;

typedef struct {
  EFI_HOB_GENERIC_HEADER  Header;
  EFI_GUID                Name;
  // Data follows: Header.HobLength - sizeof (EFI_HOB_GUID_TYPE) bytes.
} EFI_HOB_GUID_TYPE;

// The whole HOB must stay within this many bytes, so GUID HOB data is at most 0xFFE0.
#define EFI_HOB_MAXIMUM_LENGTH  0xFFF8

static_assert (sizeof (EFI_HOB_GENERIC_HEADER) == 8, "HOB header is 8 bytes");
static_assert (offsetof (EFI_HOB_GENERIC_HEADER, HobLength) == 2, "HobLength at 2");
static_assert (offsetof (EFI_HOB_GENERIC_HEADER, Reserved) == 4, "Reserved at 4");
static_assert (sizeof (EFI_HOB_GUID_TYPE) == 24, "GUID HOB header is 24 bytes");
static_assert (offsetof (EFI_HOB_GUID_TYPE, Name) == 8, "GUID HOB name at 8");

#endif
