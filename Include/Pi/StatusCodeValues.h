/** @file
  The numbers of a status code's type and value. Type: low byte the kind
  (progress, error, debug), high bits the severity. Value: class in bits
  24..31, subclass in bits 16..23, operation in bits 0..15.

  Plain numbers, with no type of the module's: its StatusCode.h takes them
  from here, and so do the host tools and tests that make reports.
**/
#ifndef VOREL_STATUS_CODE_VALUES_H_
#define VOREL_STATUS_CODE_VALUES_H_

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

#endif
