/** @file
  The Foundation's PPI database: installed descriptors in installation order,
  behind the services InstallPpi and LocatePpi.

  The database keeps the descriptors themselves (not copies), as a PI Foundation
  does, so a descriptor must live as long as the Foundation runs. LocatePpi counts
  instances of a GUID from 0 in installation order.
**/
#ifndef VOREL_PLATFORM_PPI_DATABASE_H_
#define VOREL_PLATFORM_PPI_DATABASE_H_

#include "Base.h"
#include "Pi/PeiServices.h"

#define PPI_DATABASE_MAXIMUM_PPIS  16

typedef struct {
  UINT32                        Count;
  CONST EFI_PEI_PPI_DESCRIPTOR  *Descriptors[PPI_DATABASE_MAXIMUM_PPIS];
} PPI_DATABASE_STORAGE;

static_assert (offsetof (PPI_DATABASE_STORAGE, Descriptors) == 4, "Descriptors at 4");

extern "C" {

extern PPI_DATABASE_STORAGE gPpiDatabase;

VOID EFIAPI PpiDatabaseReset (VOID);

// The services' InstallPpi member: installs a descriptor list up to and including
// the one flagged EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, all or nothing.
// EFI_INVALID_PARAMETER for a null list or a descriptor without the PPI flag or
// without a GUID; EFI_OUT_OF_RESOURCES when the database cannot take them all.
EFI_STATUS EFIAPI FoundationInstallPpi (IN CONST EFI_PEI_SERVICES **PeiServices, IN CONST EFI_PEI_PPI_DESCRIPTOR *PpiList);

// The services' LocatePpi member: instance Instance (from 0) of the PPI named
// Guid. EFI_NOT_FOUND, storing nothing, when there is no such instance;
// EFI_INVALID_PARAMETER for a null Guid or Ppi.
EFI_STATUS EFIAPI FoundationLocatePpi (
  IN CONST EFI_PEI_SERVICES     **PeiServices,
  IN CONST EFI_GUID             *Guid,
  IN UINTN                      Instance,
  OUT EFI_PEI_PPI_DESCRIPTOR    **PpiDescriptor OPTIONAL,
  OUT VOID                      **Ppi
  );

}

#endif
