/** @file
  EFI_STATUS and the status values that the module uses. Bit 31 marks an error.
**/
#ifndef VOREL_EFI_STATUS_H_
#define VOREL_EFI_STATUS_H_

#include "Base.h"

typedef UINTN EFI_STATUS;

#define EFI_ERROR_BIT  ((EFI_STATUS)0x80000000)

#define EFI_SUCCESS            ((EFI_STATUS)0x00000000)
#define EFI_INVALID_PARAMETER  ((EFI_STATUS)0x80000002)
#define EFI_UNSUPPORTED        ((EFI_STATUS)0x80000003)
#define EFI_DEVICE_ERROR       ((EFI_STATUS)0x80000007)
#define EFI_OUT_OF_RESOURCES   ((EFI_STATUS)0x80000009)
#define EFI_NOT_FOUND          ((EFI_STATUS)0x8000000E)
#define EFI_NOT_AVAILABLE_YET  ((EFI_STATUS)0xA0000002)

#define EFI_ERROR(Status)  (((EFI_STATUS)(Status) & EFI_ERROR_BIT) != 0)

#endif
