/** @file
  What the emulator and the firmware image exchange in guest memory. The emulator
  places a FIRMWARE_IMAGE_BLOCK and calls the image's entry with its address; the
  entry boots the Foundation, starts the module through the entry point the block
  names, replays the block's reports and writes what happened to the results the
  block points at. At each stage it calls FirmwareImageCheckpoint, where the host
  reads the event log and the listener's log before the entry empties them.

  Self-contained on <stdint.h>, with addresses as 32-bit numbers, so the 64-bit
  emulator and the IA32 image share one statement of the layout.
**/
#ifndef VOREL_PLATFORM_FIRMWARE_IMAGE_ENTRY_H_
#define VOREL_PLATFORM_FIRMWARE_IMAGE_ENTRY_H_

#include <stddef.h>
#include <stdint.h>

#include "Platform/Firmware/EventReport.h"
#include "Uefi/EfiStatusValues.h"

inline constexpr uint32_t FIRMWARE_IMAGE_BLOCK_SIGNATURE = 0x4B4C4246;  // "FBLK"

// FirmwareImageCheckpoint's Stage.
inline constexpr uint32_t FIRMWARE_IMAGE_STAGE_BOOTED         = 1;  // Foundation up, module not yet called
inline constexpr uint32_t FIRMWARE_IMAGE_STAGE_MODULE_STARTED = 2;  // the module's entry returned
inline constexpr uint32_t FIRMWARE_IMAGE_STAGE_REPORT_DONE    = 3;  // report Index was replayed

// Entry results.
inline constexpr uint32_t FIRMWARE_IMAGE_BAD_BLOCK        = EFI_INVALID_PARAMETER;
inline constexpr uint32_t FIRMWARE_IMAGE_FOUNDATION_FAILED = EFI_DEVICE_ERROR;

// One report to replay: the reporter's request, with the payload to place first.
typedef struct {
  EVENT_REPORT  Request;
  uint32_t      Payload;        // guest address of the payload bytes
  uint32_t      PayloadLength;
} FIRMWARE_IMAGE_REPORT;

typedef struct {
  uint32_t  Returned;        // 1 once the report's call returned
  uint32_t  ReportStatus;    // what ReportStatusCode answered
  uint32_t  WorkerReturned;  // 1 when a registered callback returned at the outermost level
  uint32_t  WorkerResult;    // what that outermost call returned
  uint32_t  PayloadStatus;   // what placing the payload answered
} FIRMWARE_IMAGE_REPORT_RESULT;

typedef struct {
  uint32_t  FoundationStatus;  // PeiFoundationStart
  uint32_t  EventLogStatus;    // EventLogInstall, 0 when not installed
  uint32_t  StartReturned;     // 1 once the module's entry returned
  uint32_t  StartStatus;       // what it returned
  uint32_t  Registered;        // callbacks the handler held after the start
  uint32_t  ReportsDone;       // reports whose call returned
} FIRMWARE_IMAGE_RESULTS;

// EventLogCapacity of a log that is full at every stage: each Log is refused.
inline constexpr uint32_t FIRMWARE_IMAGE_EVENT_LOG_FULL = 0xFFFFFFFF;

typedef struct {
  uint32_t  Signature;         // FIRMWARE_IMAGE_BLOCK_SIGNATURE
  uint32_t  ModuleEntry;       // address of the module's PeimEntryPoint
  uint32_t  InstallEventLog;   // non-zero: the event-log PPI is installed
  uint32_t  EventLogCapacity;  // entries the log accepts per stage; 0: all it holds;
                               // FIRMWARE_IMAGE_EVENT_LOG_FULL: none, it is full
  uint32_t  HookListener;      // non-zero: the diagnostics listener receives every report
  uint32_t  ReportCount;
  uint32_t  Reports;           // address of ReportCount FIRMWARE_IMAGE_REPORTs
  uint32_t  ReportResults;     // address of ReportCount FIRMWARE_IMAGE_REPORT_RESULTs
  uint32_t  Results;           // address of one FIRMWARE_IMAGE_RESULTS
} FIRMWARE_IMAGE_BLOCK;

static_assert (sizeof (FIRMWARE_IMAGE_REPORT) == 32, "a report is 32 bytes");
static_assert (offsetof (FIRMWARE_IMAGE_REPORT, Payload) == sizeof (EVENT_REPORT), "Payload after the request");
static_assert (sizeof (FIRMWARE_IMAGE_REPORT_RESULT) == 20, "a report result is five words");
static_assert (sizeof (FIRMWARE_IMAGE_RESULTS) == 24, "the results are six words");
static_assert (sizeof (FIRMWARE_IMAGE_BLOCK) == 36, "the block is nine words");
static_assert (offsetof (FIRMWARE_IMAGE_BLOCK, Results) == 32, "Results at 32");

extern "C" {

// Called at each stage with nothing to do: the host hooks its address.
void FirmwareImageCheckpoint (uint32_t Stage, uint32_t Index);

}

#endif
