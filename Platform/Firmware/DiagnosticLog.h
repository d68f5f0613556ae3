/** @file
  The log in which the platform's status-code listener keeps each debug message
  record and assertion record it receives, whole and in arrival order.

  The log is a fixed structure in static storage (gDiagnosticLog): a host reads it
  straight from memory, natively or from the firmware image by the symbol's
  address. Self-contained on <stdint.h> so the 64-bit tools read the same layout.
**/
#ifndef VOREL_PLATFORM_DIAGNOSTIC_LOG_H_
#define VOREL_PLATFORM_DIAGNOSTIC_LOG_H_

#include <stddef.h>
#include <stdint.h>

#include "DiagnosticRecords.h"

inline constexpr uint32_t DIAGNOSTIC_LOG_MAXIMUM_ENTRIES = 128;
// The larger of the two records.
inline constexpr uint32_t DIAGNOSTIC_LOG_MAXIMUM_RECORD = sizeof (DEBUG_MESSAGE_RECORD);

// DIAGNOSTIC_LOG_ENTRY.Kind
inline constexpr uint32_t DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE = 1;
inline constexpr uint32_t DIAGNOSTIC_LOG_KIND_ASSERTION     = 2;

typedef struct {
  uint32_t  Kind;
  // The record's length as reported (the envelope's Size).
  uint32_t  Size;
  uint8_t   Record[DIAGNOSTIC_LOG_MAXIMUM_RECORD];
} DIAGNOSTIC_LOG_ENTRY;

typedef struct {
  // Entries held, in Entries[0 .. Count - 1].
  uint32_t              Count;
  // Records recognised but not kept because the log was full.
  uint32_t              Dropped;
  DIAGNOSTIC_LOG_ENTRY  Entries[DIAGNOSTIC_LOG_MAXIMUM_ENTRIES];
} DIAGNOSTIC_LOG;

static_assert (DIAGNOSTIC_LOG_MAXIMUM_RECORD >= sizeof (ASSERTION_RECORD), "an entry holds either record");
static_assert (offsetof (DIAGNOSTIC_LOG_ENTRY, Size) == 4, "Size at 4");
static_assert (offsetof (DIAGNOSTIC_LOG_ENTRY, Record) == 8, "Record at 8");
static_assert (sizeof (DIAGNOSTIC_LOG_ENTRY) == 212, "an entry is a kind, a size and 204 record bytes");
static_assert (offsetof (DIAGNOSTIC_LOG, Dropped) == 4, "Dropped at 4");
static_assert (offsetof (DIAGNOSTIC_LOG, Entries) == 8, "Entries at 8");

#endif
