/** @file
  The platform's status-code handler PPI. Its first member registers a callback;
  the handler then calls every registered callback for every reported status code
  with the type first, the value second and the data block third.
**/
#ifndef VOREL_STATUS_CODE_HANDLER_PPI_H_
#define VOREL_STATUS_CODE_HANDLER_PPI_H_

#include "Base.h"
#include "Uefi/EfiGuid.h"
#include "Uefi/EfiStatus.h"
#include "Pi/StatusCode.h"

inline constexpr EFI_GUID gStatusCodeHandlerPpiGuid = {
  0x09390E3A, 0x4E3B, 0x50F1, { 0x9F, 0x7B, 0xCB, 0xAC, 0xBB, 0x0E, 0x81, 0xE3 }
};

typedef EFI_STATUS (EFIAPI *STATUS_CODE_CALLBACK)(
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value,
  IN CONST VOID             *Data OPTIONAL,
  IN UINT32                 Instance,
  IN CONST EFI_GUID         *CallerId OPTIONAL
  );

typedef EFI_STATUS (EFIAPI *STATUS_CODE_HANDLER_REGISTER)(
  IN STATUS_CODE_CALLBACK  Callback
  );

typedef struct {
  STATUS_CODE_HANDLER_REGISTER  Register;
} STATUS_CODE_HANDLER_PPI;

static_assert (offsetof (STATUS_CODE_HANDLER_PPI, Register) == 0, "Register is the first member");

#endif
