/** @file
  The storage of the platform's management event log: each accepted record kept
  whole, with its kind and size, in arrival order, in one fixed structure
  (gEventLog, EventLogPpi.h). A host reads it straight from memory, natively or
  from the firmware image by the symbol's address.

  Self-contained on <stdint.h> so the 64-bit tools read the same layout.
**/
#ifndef VOREL_PLATFORM_EVENT_LOG_STORAGE_H_
#define VOREL_PLATFORM_EVENT_LOG_STORAGE_H_

#include <stddef.h>
#include <stdint.h>

#include "RecordLayout.h"

// Entries the storage holds; a smaller capacity can be chosen at reset.
inline constexpr uint32_t EVENT_LOG_MAXIMUM_ENTRIES = 64;
// The largest record kept: the tag, the header and a full payload.
inline constexpr uint32_t EVENT_LOG_MAXIMUM_RECORD = EVENT_RECORD_TAG_SIZE + EVENT_HEADER_SIZE + EVENT_RECORD_MAXIMUM_DATA;

typedef struct {
  uint32_t  RecordKind;
  uint16_t  Size;
  uint8_t   Record[EVENT_LOG_MAXIMUM_RECORD];
} EVENT_LOG_ENTRY;

typedef struct {
  // Entries accepted before the log is full (at most EVENT_LOG_MAXIMUM_ENTRIES).
  uint32_t         Capacity;
  // Entries held, in Entries[0 .. Count - 1].
  uint32_t         Count;
  // Every call of Log, refused ones included.
  uint32_t         Calls;
  // Calls refused: a full log, an unknown kind or a record that cannot be kept.
  uint32_t         Refused;
  EVENT_LOG_ENTRY  Entries[EVENT_LOG_MAXIMUM_ENTRIES];
} EVENT_LOG_STORAGE;

static_assert (sizeof (EVENT_LOG_ENTRY) == 264, "an entry is a kind, a size and 258 record bytes");
static_assert (offsetof (EVENT_LOG_ENTRY, Size) == 4, "Size at 4");
static_assert (offsetof (EVENT_LOG_ENTRY, Record) == 6, "Record at 6");
static_assert (offsetof (EVENT_LOG_STORAGE, Count) == 4, "Count at 4");
static_assert (offsetof (EVENT_LOG_STORAGE, Calls) == 8, "Calls at 8");
static_assert (offsetof (EVENT_LOG_STORAGE, Refused) == 12, "Refused at 12");
static_assert (offsetof (EVENT_LOG_STORAGE, Entries) == 16, "Entries at 16");
static_assert (sizeof (EVENT_LOG_STORAGE) == 16 + 64 * 264, "the header words, then the entries");

#endif
