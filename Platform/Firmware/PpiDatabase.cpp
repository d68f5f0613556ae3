/** @file
  The Foundation's PPI database and its two services.
**/
#include "Platform/Firmware/PpiDatabase.h"

#include "Platform/Firmware/FirmwareSupport.h"

extern "C" {

// The table holds pointers into the installers' own lists, in installation order, and both
// services below work on this one instance.
PPI_DATABASE_STORAGE gPpiDatabase;

}

namespace {

BOOLEAN IsLast (CONST EFI_PEI_PPI_DESCRIPTOR *Descriptor)
{
  return (Descriptor->Flags & EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST) != 0;
}

// The terminate flag does not stand in for the PPI flag, so the last descriptor of a list needs
// both.
BOOLEAN IsValid (CONST EFI_PEI_PPI_DESCRIPTOR *Descriptor)
{
  return ((Descriptor->Flags & EFI_PEI_PPI_DESCRIPTOR_PPI) != 0) && (Descriptor->Guid != nullptr);
}

// Checks the whole list before anything is installed; the count through Length.
EFI_STATUS MeasureList (CONST EFI_PEI_PPI_DESCRIPTOR *PpiList, UINT32 *Length)
{
  UINT32 Free = PPI_DATABASE_MAXIMUM_PPIS - gPpiDatabase.Count;
  for (UINT32 Index = 0;; Index++) {
    // Room is tested before the descriptor is read, which also bounds the walk of a list that
    // lacks its terminator. With 14 PPIs installed Free is 2, so a list of three fails at Index 2
    // even if its third descriptor is invalid.
    if (Index == Free) {
      return EFI_OUT_OF_RESOURCES;
    }

    if (!IsValid (&PpiList[Index])) {
      return EFI_INVALID_PARAMETER;
    }

    if (IsLast (&PpiList[Index])) {
      *Length = Index + 1;
      return EFI_SUCCESS;
    }
  }
}

}

extern "C" {

VOID EFIAPI PpiDatabaseReset (VOID)
{
  FirmwareFillBytes (&gPpiDatabase, sizeof (gPpiDatabase), 0);
}

EFI_STATUS EFIAPI FoundationInstallPpi (IN CONST EFI_PEI_SERVICES **PeiServices, IN CONST EFI_PEI_PPI_DESCRIPTOR *PpiList)
{
  (VOID)PeiServices;
  if (PpiList == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  UINT32     Length = 0;
  EFI_STATUS Status = MeasureList (PpiList, &Length);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // Nothing can fail from here on, because MeasureList has checked every descriptor and the room
  // for all of them; that makes the installation all or nothing.
  for (UINT32 Index = 0; Index < Length; Index++) {
    gPpiDatabase.Descriptors[gPpiDatabase.Count++] = &PpiList[Index];
  }

  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FoundationLocatePpi (
  IN CONST EFI_PEI_SERVICES     **PeiServices,
  IN CONST EFI_GUID             *Guid,
  IN UINTN                      Instance,
  OUT EFI_PEI_PPI_DESCRIPTOR    **PpiDescriptor OPTIONAL,
  OUT VOID                      **Ppi
  )
{
  (VOID)PeiServices;
  if ((Guid == nullptr) || (Ppi == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  UINTN Seen = 0;
  for (UINT32 Index = 0; Index < gPpiDatabase.Count; Index++) {
    CONST EFI_PEI_PPI_DESCRIPTOR *Descriptor = gPpiDatabase.Descriptors[Index];
    if (!FirmwareSameGuid (Descriptor->Guid, Guid)) {
      continue;
    }

    // Seen advances on matching GUIDs only. For Instance 1 the first match compares 0 and goes on,
    // the second compares 1 and is returned.
    if (Seen++ == Instance) {
      if (PpiDescriptor != nullptr) {
        *PpiDescriptor = (EFI_PEI_PPI_DESCRIPTOR *)Descriptor;
      }

      *Ppi = Descriptor->Ppi;
      return EFI_SUCCESS;
    }
  }

  return EFI_NOT_FOUND;
}

}
