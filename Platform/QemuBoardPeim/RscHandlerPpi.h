/** @file
  The report-status-code handler PPI of the PI standard: the router through which
  a Foundation's ReportStatusCode reaches every callback registered with it.
**/
#ifndef VOREL_QEMU_BOARD_RSC_HANDLER_PPI_H_
#define VOREL_QEMU_BOARD_RSC_HANDLER_PPI_H_

#include "Base.h"
#include "Pi/PeiServices.h"
#include "Pi/StatusCode.h"
#include "Uefi/EfiGuid.h"

/* Being inline, this is one object shared by all the sources that include the header. */
inline constexpr EFI_GUID gEfiPeiRscHandlerPpiGuid = {
  0x0065D394, 0x9951, 0x4144, { 0x82, 0xA3, 0x0A, 0xFC, 0x85, 0x79, 0xC2, 0x51 }
};

/* A callback has to accept a null CallerId or Data, since both are optional. */
typedef EFI_STATUS (EFIAPI *EFI_PEI_RSC_HANDLER_CALLBACK)(
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN EFI_STATUS_CODE_TYPE        Type,
  IN EFI_STATUS_CODE_VALUE       Value,
  IN UINT32                      Instance,
  IN CONST EFI_GUID              *CallerId OPTIONAL,
  IN CONST EFI_STATUS_CODE_DATA  *Data OPTIONAL
  );

typedef EFI_STATUS (EFIAPI *EFI_PEI_RSC_HANDLER_REGISTER)(IN EFI_PEI_RSC_HANDLER_CALLBACK Callback);
/* The function pointer is the only thing that identifies which registration to remove. */
typedef EFI_STATUS (EFIAPI *EFI_PEI_RSC_HANDLER_UNREGISTER)(IN EFI_PEI_RSC_HANDLER_CALLBACK Callback);

/* The member order is the binary interface: Register is at offset 0, Unregister at offset 4. */
typedef struct {
  EFI_PEI_RSC_HANDLER_REGISTER    Register;
  EFI_PEI_RSC_HANDLER_UNREGISTER  Unregister;
} EFI_PEI_RSC_HANDLER_PPI;

/* Holds only where function pointers take 4 bytes, so a 64-bit build stops here. */
static_assert (sizeof (EFI_PEI_RSC_HANDLER_PPI) == 8, "two members of 4 bytes");

#endif
