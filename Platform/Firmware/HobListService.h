/** @file
  The Foundation's HOB list: a fixed buffer that starts with a hand-off HOB and
  ends with the end marker, behind the services GetHobList and CreateHob.

  CreateHob appends a HOB where the end marker was, with its generic header filled
  in and its length rounded up to a multiple of 8, and moves the end marker behind
  it. The rest of the new HOB is left as the free space held it: the buffer's free
  space is filled with PEI_FOUNDATION_FREE_HOB_FILL at start, so a test sees what a
  creator wrote and what it left alone.
**/
#ifndef VOREL_PLATFORM_HOB_LIST_SERVICE_H_
#define VOREL_PLATFORM_HOB_LIST_SERVICE_H_

#include "Base.h"
#include "Pi/Hob.h"
#include "Pi/PeiServices.h"

// Room for the hand-off HOB, the largest HOB (0xFFF8 bytes), the end marker and more.
#define PEI_FOUNDATION_HOB_BUFFER_SIZE  0x20000
#define PEI_FOUNDATION_FREE_HOB_FILL    0xAF

// Every HOB starts and ends on an 8-byte boundary.
#define PEI_FOUNDATION_HOB_ALIGNMENT    8

#define FOUNDATION_HOB_TYPE_HANDOFF     0x0001
#define FOUNDATION_HANDOFF_HOB_VERSION  0x0009
#define FOUNDATION_BOOT_WITH_FULL_CONFIGURATION  0x00

// The hand-off HOB that starts the list: where the list and its free memory are.
typedef struct {
  EFI_HOB_GENERIC_HEADER  Header;
  UINT32                  Version;
  UINT32                  BootMode;
  UINT64                  EfiMemoryTop;
  UINT64                  EfiMemoryBottom;
  UINT64                  EfiFreeMemoryTop;
  UINT64                  EfiFreeMemoryBottom;
  UINT64                  EfiEndOfHobList;
} FOUNDATION_HANDOFF_HOB;

static_assert (sizeof (FOUNDATION_HANDOFF_HOB) == 56, "the hand-off HOB is 56 bytes");
static_assert (offsetof (FOUNDATION_HANDOFF_HOB, Version) == 8, "Version at 8");
static_assert (offsetof (FOUNDATION_HANDOFF_HOB, BootMode) == 12, "BootMode at 12");
static_assert (offsetof (FOUNDATION_HANDOFF_HOB, EfiMemoryTop) == 16, "EfiMemoryTop at 16");
static_assert (offsetof (FOUNDATION_HANDOFF_HOB, EfiMemoryBottom) == 24, "EfiMemoryBottom at 24");
static_assert (offsetof (FOUNDATION_HANDOFF_HOB, EfiFreeMemoryTop) == 32, "EfiFreeMemoryTop at 32");
static_assert (offsetof (FOUNDATION_HANDOFF_HOB, EfiFreeMemoryBottom) == 40, "EfiFreeMemoryBottom at 40");
static_assert (offsetof (FOUNDATION_HANDOFF_HOB, EfiEndOfHobList) == 48, "EfiEndOfHobList at 48");
static_assert (sizeof (FOUNDATION_HANDOFF_HOB) % PEI_FOUNDATION_HOB_ALIGNMENT == 0, "the first HOB keeps the alignment");

extern "C" {

// Starts the list afresh in the first Capacity bytes of the buffer (0: all of it).
// EFI_INVALID_PARAMETER, with no list, when Capacity cannot hold the hand-off HOB
// and the end marker.
EFI_STATUS EFIAPI HobListServiceReset (IN UINT32 Capacity);

// The first HOB of the list, whatever faults are configured.
VOID * EFIAPI HobListServiceStart (VOID);

// The services' GetHobList member.
EFI_STATUS EFIAPI FoundationGetHobList (IN CONST EFI_PEI_SERVICES **PeiServices, OUT VOID **HobList);

// The services' CreateHob member. EFI_INVALID_PARAMETER for a null Hob or a length
// below the 8-byte header or one that rounds up above 0xFFF8; EFI_OUT_OF_RESOURCES,
// with the list unchanged, when the HOB and the end marker behind it do not fit.
EFI_STATUS EFIAPI FoundationCreateHob (IN CONST EFI_PEI_SERVICES **PeiServices, IN UINT16 Type, IN UINT16 Length, OUT VOID **Hob);

}

#endif
