/** @file
  Status code type and value composition and the 20-byte status-code data
  header; the numbers of types and values are in StatusCodeValues.h.
**/
#ifndef VOREL_STATUS_CODE_H_
#define VOREL_STATUS_CODE_H_

#include "Base.h"
#include "Pi/StatusCodeValues.h"
#include "Uefi/EfiGuid.h"

typedef UINT32 EFI_STATUS_CODE_TYPE;
typedef UINT32 EFI_STATUS_CODE_VALUE;

// Composes a status code value from its class, subclass and operation.
#define EFI_STATUS_CODE_COMPOSE(Class, Subclass, Operation)            \
  ((EFI_STATUS_CODE_VALUE)(((UINT32)(Class) << EFI_STATUS_CODE_CLASS_SHIFT) | \
                           ((UINT32)(Subclass) << EFI_STATUS_CODE_SUBCLASS_SHIFT) | \
                           ((UINT32)(Operation) & EFI_STATUS_CODE_OPERATION_MASK)))

typedef struct {
  UINT16    HeaderSize;
  UINT16    Size;
  EFI_GUID  Type;
} EFI_STATUS_CODE_DATA;

static_assert (sizeof (EFI_STATUS_CODE_DATA) == 20, "EFI_STATUS_CODE_DATA is 20 bytes");
static_assert (offsetof (EFI_STATUS_CODE_DATA, Size) == 2, "Size at 2");
static_assert (offsetof (EFI_STATUS_CODE_DATA, Type) == 4, "Type at 4");

#endif
