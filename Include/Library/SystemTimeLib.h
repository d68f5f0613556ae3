/** @file
  System time over the CMOS real-time clock: reading, setting, and the start-up
  normalisation to BCD data and 24-hour format.
**/
#ifndef VOREL_SYSTEM_TIME_LIB_H_
#define VOREL_SYSTEM_TIME_LIB_H_

#include "Base.h"
#include "Uefi/EfiStatus.h"
#include "Uefi/EfiTime.h"
#include "Pi/PeiServices.h"

// Time zone and daylight flags, which the clock itself does not keep.
typedef struct {
  INT16  TimeZone;
  UINT8  Daylight;
} TIME_ZONE_RECORD;

extern "C" {

// The module's one time-zone record.
extern TIME_ZONE_RECORD TimeZoneRecord;

EFI_STATUS EFIAPI SystemTimeLibConstructor (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);
EFI_STATUS EFIAPI GetTime (OUT EFI_TIME *Time, OUT EFI_TIME_CAPABILITIES *Capabilities OPTIONAL);
EFI_STATUS EFIAPI SetTime (IN EFI_TIME *Time, IN OUT TIME_ZONE_RECORD *Record);
EFI_STATUS EFIAPI GetTimeFromRtc (OUT EFI_TIME *Time, OUT EFI_TIME_CAPABILITIES *Capabilities OPTIONAL, IN TIME_ZONE_RECORD *Record);

UINT8      EFIAPI ReadRtcRegister (IN UINT8 RegisterNumber);
VOID       EFIAPI WriteRtcRegister (IN UINT8 RegisterNumber, IN UINT8 Value);
EFI_STATUS EFIAPI WaitForRtcUpdateEnd (IN UINT32 Timeout);

EFI_STATUS EFIAPI RtcFieldsToEfiTime (IN OUT EFI_TIME *Time, IN UINT8 Century, IN UINT8 RegisterB);
VOID       EFIAPI EfiTimeToRtcFields (IN OUT EFI_TIME *Time, IN UINT8 RegisterB, OUT UINT8 *Century);
EFI_STATUS EFIAPI ValidateEfiTime (IN EFI_TIME *Time);
BOOLEAN    EFIAPI IsDayInMonth (IN EFI_TIME *Time);
BOOLEAN    EFIAPI YearIsLeap (IN EFI_TIME *Time);
UINT8      EFIAPI SafeBcdToDecimal (IN UINT8 Value);

}

#endif
