/** @file
  The PEI services table in its IA32 layout: a 24-byte table header followed by
  the service function pointers in the PI order. Every service is called with the
  address of the services-table pointer as its first argument.
**/
#ifndef VOREL_PEI_SERVICES_H_
#define VOREL_PEI_SERVICES_H_

#include "Base.h"
#include "Uefi/EfiGuid.h"
#include "Uefi/EfiStatus.h"
#include "Pi/StatusCode.h"

// Describes the table through which the module calls the PEI Foundation, with member offsets as
// the binary contract. A caller holds the address of the services-table pointer, picks a function
// pointer out of the table and passes that same address back as the first argument. The PPI
// services work on descriptors that pair a GUID with an interface pointer, while the HOB and
// status-code services deal in blocks whose layouts are in the other Pi headers. The
// static_asserts at the end stop the build if a checked member moves.
typedef struct {
  UINT64  Signature;
  UINT32  Revision;
  UINT32  HeaderSize;
  UINT32  CRC32;
  UINT32  Reserved;
} EFI_TABLE_HEADER;

// Stored little-endian, so the low byte 0x50 ('P') comes first in memory and the text reads
// forwards there.
#define PEI_SERVICES_SIGNATURE  0x5652455320494550ULL  // "PEI SERV"

// Declared ahead of its members because the service types below take a pointer to the table that
// in turn holds them.
typedef struct _EFI_PEI_SERVICES EFI_PEI_SERVICES;

#define EFI_PEI_PPI_DESCRIPTOR_PPI                0x00000010
// A descriptor list carries no count, so its last entry must have this bit set or a walk would run
// past the end. A list of one PPI combines both flags as 0x80000010.
#define EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST     0x80000000

typedef struct {
  UINTN     Flags;
  EFI_GUID  *Guid;
  VOID      *Ppi;
} EFI_PEI_PPI_DESCRIPTOR;

typedef EFI_STATUS (EFIAPI *EFI_PEI_INSTALL_PPI)(
  IN CONST EFI_PEI_SERVICES        **PeiServices,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList
  );

// Instance counts from 0 among the PPIs installed under one GUID. The interface comes back through
// Ppi; a caller with no use for the descriptor may pass null for PpiDescriptor.
typedef EFI_STATUS (EFIAPI *EFI_PEI_LOCATE_PPI)(
  IN CONST EFI_PEI_SERVICES     **PeiServices,
  IN CONST EFI_GUID             *Guid,
  IN UINTN                      Instance,
  OUT EFI_PEI_PPI_DESCRIPTOR    **PpiDescriptor OPTIONAL,
  OUT VOID                      **Ppi
  );

typedef EFI_STATUS (EFIAPI *EFI_PEI_GET_HOB_LIST)(
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  OUT VOID                   **HobList
  );

// Length covers the whole HOB, header included: a GUID HOB with 16 bytes of data needs 24 + 16 =
// 40. It is 16 bits wide, so a size must be checked before it is narrowed to fit.
typedef EFI_STATUS (EFIAPI *EFI_PEI_CREATE_HOB)(
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN UINT16                  Type,
  IN UINT16                  Length,
  OUT VOID                   **Hob
  );

typedef EFI_STATUS (EFIAPI *EFI_PEI_REPORT_STATUS_CODE)(
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId OPTIONAL,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  );

// Members the module never calls; a Foundation fills them with a routine that
// answers EFI_UNSUPPORTED.
typedef EFI_STATUS (EFIAPI *EFI_PEI_UNUSED_SERVICE)(VOID);

// Position is what binds a member to its service: with 4-byte pointers, LocatePpi as the third
// member sits at 0x18 + 2 * 4 = 0x20. Slots that are not called must stay, since removing one
// would shift every service after it.
struct _EFI_PEI_SERVICES {
  EFI_TABLE_HEADER            Hdr;
  EFI_PEI_INSTALL_PPI         InstallPpi;
  EFI_PEI_UNUSED_SERVICE      ReInstallPpi;
  EFI_PEI_LOCATE_PPI          LocatePpi;
  EFI_PEI_UNUSED_SERVICE      NotifyPpi;
  EFI_PEI_UNUSED_SERVICE      GetBootMode;
  EFI_PEI_UNUSED_SERVICE      SetBootMode;
  EFI_PEI_GET_HOB_LIST        GetHobList;
  EFI_PEI_CREATE_HOB          CreateHob;
  EFI_PEI_UNUSED_SERVICE      FfsFindNextVolume;
  EFI_PEI_UNUSED_SERVICE      FfsFindNextFile;
  EFI_PEI_UNUSED_SERVICE      FfsFindSectionData;
  EFI_PEI_UNUSED_SERVICE      InstallPeiMemory;
  EFI_PEI_UNUSED_SERVICE      AllocatePages;
  EFI_PEI_UNUSED_SERVICE      AllocatePool;
  EFI_PEI_UNUSED_SERVICE      CopyMem;
  EFI_PEI_UNUSED_SERVICE      SetMem;
  EFI_PEI_REPORT_STATUS_CODE  ReportStatusCode;
  EFI_PEI_UNUSED_SERVICE      ResetSystem;
  VOID                        *CpuIo;
  VOID                        *PciCfg;
  EFI_PEI_UNUSED_SERVICE      FfsFindFileByName;
  EFI_PEI_UNUSED_SERVICE      FfsGetFileInfo;
  EFI_PEI_UNUSED_SERVICE      FfsGetVolumeInfo;
  EFI_PEI_UNUSED_SERVICE      RegisterForShadow;
  EFI_PEI_UNUSED_SERVICE      FindSectionData3;
  EFI_PEI_UNUSED_SERVICE      FfsGetFileInfo2;
  EFI_PEI_UNUSED_SERVICE      ResetSystem2;
  EFI_PEI_UNUSED_SERVICE      FreePages;
};

typedef VOID *EFI_PEI_FILE_HANDLE;

static_assert (sizeof (EFI_TABLE_HEADER) == 24, "table header is 24 bytes");
static_assert (offsetof (EFI_TABLE_HEADER, Revision) == 8, "Revision at 8");
static_assert (offsetof (EFI_TABLE_HEADER, HeaderSize) == 12, "HeaderSize at 12");
static_assert (offsetof (EFI_TABLE_HEADER, CRC32) == 16, "CRC32 at 16");
static_assert (offsetof (EFI_TABLE_HEADER, Reserved) == 20, "Reserved at 20");
static_assert (offsetof (EFI_PEI_SERVICES, InstallPpi) == 0x18, "the service members follow the header");
static_assert (offsetof (EFI_PEI_SERVICES, LocatePpi) == 0x20, "LocatePpi at 0x20");
static_assert (offsetof (EFI_PEI_SERVICES, GetHobList) == 0x30, "GetHobList at 0x30");
static_assert (offsetof (EFI_PEI_SERVICES, CreateHob) == 0x34, "CreateHob at 0x34");
static_assert (offsetof (EFI_PEI_SERVICES, ReportStatusCode) == 0x58, "ReportStatusCode at 0x58");
// 28 pointers of 4 bytes are 0x70, and the 0x18-byte header brings the table to 0x88.
static_assert (sizeof (EFI_PEI_SERVICES) == 0x88, "28 service members after the header");
static_assert (sizeof (EFI_PEI_PPI_DESCRIPTOR) == 12, "PPI descriptor is 12 bytes");
static_assert (offsetof (EFI_PEI_PPI_DESCRIPTOR, Guid) == 4, "PPI descriptor Guid at 4");
static_assert (offsetof (EFI_PEI_PPI_DESCRIPTOR, Ppi) == 8, "PPI descriptor Ppi at 8");

#endif
