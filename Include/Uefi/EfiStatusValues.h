/** @file
  The status values of the UEFI standard, as the 32-bit numbers they are on IA32,
  where EFI_STATUS is UINTN. Bit 31 marks an error; warnings leave it clear.

  Self-contained on <stdint.h>: the module's EfiStatus.h takes them from here, and
  so do the 64-bit tools that read statuses out of guest memory and name them.
**/
#ifndef VOREL_EFI_STATUS_VALUES_H_
#define VOREL_EFI_STATUS_VALUES_H_

#include <stdint.h>

typedef uint32_t EFI_STATUS;

#define EFI_ERROR_BIT  ((EFI_STATUS)0x80000000)

#define EFI_SUCCESS               ((EFI_STATUS)0x00000000)
#define EFI_LOAD_ERROR            ((EFI_STATUS)0x80000001)
#define EFI_INVALID_PARAMETER     ((EFI_STATUS)0x80000002)
#define EFI_UNSUPPORTED           ((EFI_STATUS)0x80000003)
#define EFI_BAD_BUFFER_SIZE       ((EFI_STATUS)0x80000004)
#define EFI_BUFFER_TOO_SMALL      ((EFI_STATUS)0x80000005)
#define EFI_NOT_READY             ((EFI_STATUS)0x80000006)
#define EFI_DEVICE_ERROR          ((EFI_STATUS)0x80000007)
#define EFI_WRITE_PROTECTED       ((EFI_STATUS)0x80000008)
#define EFI_OUT_OF_RESOURCES      ((EFI_STATUS)0x80000009)
#define EFI_VOLUME_CORRUPTED      ((EFI_STATUS)0x8000000A)
#define EFI_VOLUME_FULL           ((EFI_STATUS)0x8000000B)
#define EFI_NO_MEDIA              ((EFI_STATUS)0x8000000C)
#define EFI_MEDIA_CHANGED         ((EFI_STATUS)0x8000000D)
#define EFI_NOT_FOUND             ((EFI_STATUS)0x8000000E)
#define EFI_ACCESS_DENIED         ((EFI_STATUS)0x8000000F)
#define EFI_NO_RESPONSE           ((EFI_STATUS)0x80000010)
#define EFI_NO_MAPPING            ((EFI_STATUS)0x80000011)
#define EFI_TIMEOUT               ((EFI_STATUS)0x80000012)
#define EFI_NOT_STARTED           ((EFI_STATUS)0x80000013)
#define EFI_ALREADY_STARTED       ((EFI_STATUS)0x80000014)
#define EFI_ABORTED               ((EFI_STATUS)0x80000015)
#define EFI_ICMP_ERROR            ((EFI_STATUS)0x80000016)
#define EFI_TFTP_ERROR            ((EFI_STATUS)0x80000017)
#define EFI_PROTOCOL_ERROR        ((EFI_STATUS)0x80000018)
#define EFI_INCOMPATIBLE_VERSION  ((EFI_STATUS)0x80000019)
#define EFI_SECURITY_VIOLATION    ((EFI_STATUS)0x8000001A)
#define EFI_CRC_ERROR             ((EFI_STATUS)0x8000001B)
#define EFI_END_OF_MEDIA          ((EFI_STATUS)0x8000001C)
#define EFI_END_OF_FILE           ((EFI_STATUS)0x8000001F)
#define EFI_INVALID_LANGUAGE      ((EFI_STATUS)0x80000020)
#define EFI_COMPROMISED_DATA      ((EFI_STATUS)0x80000021)
// An error of the PI standard (bit 29 set): a service that is not there yet.
#define EFI_NOT_AVAILABLE_YET     ((EFI_STATUS)0xA0000002)

#define EFI_WARN_UNKNOWN_GLYPH     ((EFI_STATUS)1)
#define EFI_WARN_DELETE_FAILURE    ((EFI_STATUS)2)
#define EFI_WARN_WRITE_FAILURE     ((EFI_STATUS)3)
#define EFI_WARN_BUFFER_TOO_SMALL  ((EFI_STATUS)4)
#define EFI_WARN_STALE_DATA        ((EFI_STATUS)5)

#define EFI_ERROR(Status)  (((EFI_STATUS)(Status) & EFI_ERROR_BIT) != 0)

#endif
