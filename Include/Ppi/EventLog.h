/** @file
  The platform's event-log PPI. Its first member stores one event record in the
  management event log: Log (RecordKind, Size, Record).
**/
#ifndef VOREL_EVENT_LOG_PPI_H_
#define VOREL_EVENT_LOG_PPI_H_

#include "Base.h"
#include "Uefi/EfiGuid.h"
#include "Uefi/EfiStatus.h"

inline constexpr EFI_GUID gEventLogPpiGuid = {
  0x892E8A0F, 0x4170, 0x6550, { 0xD3, 0xC1, 0x9B, 0xB0, 0x97, 0x7E, 0x39, 0xC2 }
};

// The record kind the module passes: an event record of the layout the worker builds.
#define EVENT_LOG_RECORD_KIND_EVENT  1

typedef EFI_STATUS (EFIAPI *EVENT_LOG_LOG)(
  IN UINT32      RecordKind,
  IN UINT16      Size,
  IN CONST VOID  *Record
  );

typedef struct {
  EVENT_LOG_LOG  Log;
} EVENT_LOG_PPI;

static_assert (offsetof (EVENT_LOG_PPI, Log) == 0, "Log is the first member");

#endif
