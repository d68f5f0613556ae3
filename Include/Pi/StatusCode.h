/** @file
  Status code type and value composition and the 20-byte status-code data header.

  Type: low byte the kind (progress, error, debug), high bits the severity.
  Value: class in bits 24..31, subclass in bits 16..23, operation in bits 0..15.
**/
#ifndef VOREL_STATUS_CODE_H_
#define VOREL_STATUS_CODE_H_

#include "Base.h"
#include "Uefi/EfiGuid.h"

typedef UINT32 EFI_STATUS_CODE_TYPE;
typedef UINT32 EFI_STATUS_CODE_VALUE;

#define EFI_STATUS_CODE_TYPE_MASK  0x000000FF
#define EFI_PROGRESS_CODE          0x00000001
#define EFI_ERROR_CODE             0x00000002
#define EFI_DEBUG_CODE             0x00000003

#define EFI_STATUS_CODE_SEVERITY_MASK  0xFF000000
#define EFI_ERROR_UNRECOVERED          0x90000000

#define EFI_STATUS_CODE_CLASS_SHIFT     24
#define EFI_STATUS_CODE_SUBCLASS_SHIFT  16
#define EFI_STATUS_CODE_CLASS_MASK      0xFF000000
#define EFI_STATUS_CODE_SUBCLASS_MASK   0x00FF0000
#define EFI_STATUS_CODE_OPERATION_MASK  0x0000FFFF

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
