/** @file
  The UEFI time structures: EFI_TIME (16 bytes) and EFI_TIME_CAPABILITIES.
**/
#ifndef VOREL_EFI_TIME_H_
#define VOREL_EFI_TIME_H_

#include "Base.h"

/* Defines the time of day and the clock capabilities as UEFI time services exchange them. The pad
   bytes are named members, so the layout has no hidden gaps, and the static_asserts pin each
   offset after the first. */
typedef struct {
  UINT16  Year;
  UINT8   Month;
  UINT8   Day;
  UINT8   Hour;
  UINT8   Minute;
  UINT8   Second;
  UINT8   Pad1;
  UINT32  Nanosecond;
  INT16   TimeZone;
  UINT8   Daylight;
  UINT8   Pad2;
} EFI_TIME;

#define EFI_TIME_ADJUST_DAYLIGHT  0x01
#define EFI_TIME_IN_DAYLIGHT      0x02
/* 0x07FF is 2047, outside the -1440 to 1440 minutes a real TimeZone can hold, so it cannot be
   mistaken for an offset. */
#define EFI_UNSPECIFIED_TIMEZONE  0x07FF

typedef struct {
  UINT32   Resolution;
  UINT32   Accuracy;
  BOOLEAN  SetsToZero;
} EFI_TIME_CAPABILITIES;

static_assert (sizeof (EFI_TIME) == 16, "EFI_TIME is 16 bytes");
static_assert (offsetof (EFI_TIME, Month) == 2, "EFI_TIME.Month at 2");
static_assert (offsetof (EFI_TIME, Day) == 3, "EFI_TIME.Day at 3");
static_assert (offsetof (EFI_TIME, Hour) == 4, "EFI_TIME.Hour at 4");
static_assert (offsetof (EFI_TIME, Minute) == 5, "EFI_TIME.Minute at 5");
static_assert (offsetof (EFI_TIME, Second) == 6, "EFI_TIME.Second at 6");
static_assert (offsetof (EFI_TIME, Pad1) == 7, "EFI_TIME.Pad1 at 7");
static_assert (offsetof (EFI_TIME, Nanosecond) == 8, "EFI_TIME.Nanosecond at 8");
static_assert (offsetof (EFI_TIME, TimeZone) == 12, "EFI_TIME.TimeZone at 12");
static_assert (offsetof (EFI_TIME, Daylight) == 14, "EFI_TIME.Daylight at 14");
static_assert (offsetof (EFI_TIME, Pad2) == 15, "EFI_TIME.Pad2 at 15");

/* The members take 4 + 4 + 1 = 9 bytes; the 4-byte alignment of the UINT32 members adds three
   bytes of tail padding. */
static_assert (sizeof (EFI_TIME_CAPABILITIES) == 12, "EFI_TIME_CAPABILITIES is 12 bytes");
static_assert (offsetof (EFI_TIME_CAPABILITIES, Accuracy) == 4, "Accuracy at 4");
static_assert (offsetof (EFI_TIME_CAPABILITIES, SetsToZero) == 8, "SetsToZero at 8");

#endif
