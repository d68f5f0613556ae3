/** @file
  The substitute PEI Foundation: the services table, its publication through the
  IDT, and the start that brings every part of the Foundation up afresh.
**/
#include "Platform/Firmware/PeiFoundation.h"

#include "Library/ProcessorInstructions.h"
#include "Platform/Firmware/FirmwareSupport.h"
#include "Platform/Firmware/HobListService.h"
#include "Platform/Firmware/PpiDatabase.h"
#include "Platform/Firmware/StatusCodeHandlerPpi.h"
#include "Platform/Firmware/StatusCodeRelay.h"

extern "C" {

PEI_FOUNDATION_CONFIGURATION gPeiFoundationConfiguration;

}

namespace {

EFI_STATUS EFIAPI UnsupportedService (VOID)
{
  return EFI_UNSUPPORTED;
}

CONST EFI_PEI_SERVICES mServicesTemplate = {
  { PEI_SERVICES_SIGNATURE, PEI_FOUNDATION_SERVICES_REVISION, sizeof (EFI_PEI_SERVICES), 0, 0 },
  FoundationInstallPpi,
  UnsupportedService,           // ReInstallPpi
  FoundationLocatePpi,
  UnsupportedService,           // NotifyPpi
  UnsupportedService,           // GetBootMode
  UnsupportedService,           // SetBootMode
  FoundationGetHobList,
  FoundationCreateHob,
  UnsupportedService,           // FfsFindNextVolume
  UnsupportedService,           // FfsFindNextFile
  UnsupportedService,           // FfsFindSectionData
  UnsupportedService,           // InstallPeiMemory
  UnsupportedService,           // AllocatePages
  UnsupportedService,           // AllocatePool
  UnsupportedService,           // CopyMem
  UnsupportedService,           // SetMem
  FoundationReportStatusCode,
  UnsupportedService,           // ResetSystem
  nullptr,                      // CpuIo
  nullptr,                      // PciCfg
  UnsupportedService,           // FfsFindFileByName
  UnsupportedService,           // FfsGetFileInfo
  UnsupportedService,           // FfsGetVolumeInfo
  UnsupportedService,           // RegisterForShadow
  UnsupportedService,           // FindSectionData3
  UnsupportedService,           // FfsGetFileInfo2
  UnsupportedService,           // ResetSystem2
  UnsupportedService            // FreePages
};

EFI_PEI_SERVICES        mServices;
CONST EFI_PEI_SERVICES  *mServicesPointer;
alignas (8) PEI_FOUNDATION_IDT_AREA mIdtArea;

// Publishes the services pointer the PI way: its address in the four bytes below
// the IDT base, and the IDTR loaded with that base.
VOID PublishServicesPointer (VOID)
{
  FirmwareFillBytes (&mIdtArea, sizeof (mIdtArea), 0);
  mIdtArea.ServicesPointerAddress = (UINT32)(UINTN)&mServicesPointer;

  IA32_DESCRIPTOR Idtr;
  Idtr.Limit = (UINT16)(sizeof (mIdtArea.Gates) - 1);
  Idtr.Base  = (UINT32)(UINTN)mIdtArea.Gates;
  CpuWriteIdtr (&Idtr);
}

}

extern "C" {

EFI_STATUS EFIAPI PeiFoundationStart (VOID)
{
  FirmwareCopyBytes (&mServices, &mServicesTemplate, sizeof (mServices));
  mServicesPointer = &mServices;
  PublishServicesPointer ();

  PpiDatabaseReset ();
  StatusCodeHandlerReset ();
  StatusCodeRelayReset ();
  EFI_STATUS Status = HobListServiceReset (gPeiFoundationConfiguration.HobListCapacity);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (gPeiFoundationConfiguration.HandlerPpiAbsent != 0) {
    return EFI_SUCCESS;
  }

  return StatusCodeHandlerInstall (PeiFoundationServicesPointer ());
}

CONST EFI_PEI_SERVICES ** EFIAPI PeiFoundationServicesPointer (VOID)
{
  return &mServicesPointer;
}

EFI_PEI_SERVICES * EFIAPI PeiFoundationServicesTable (VOID)
{
  return &mServices;
}

}
