/*
 * Turns the platform's event log into records that own their bytes, in log order.
 */
#include "Tools/vorel-sim/EventLogReading.h"

#include <algorithm>

namespace vorel::sim {

std::vector<LoggedRecord> ReadEventLog(const EVENT_LOG_STORAGE& log) {
  std::vector<LoggedRecord> records;
  // A Count above the maximum is cut to it, as each Size is below; a zero Count gives an empty
  // list.
  const std::uint32_t count = std::min(log.Count, EVENT_LOG_MAXIMUM_ENTRIES);
  for (std::uint32_t index = 0; index < count; index++) {
    const EVENT_LOG_ENTRY& entry = log.Entries[index];
    const std::uint32_t size = std::min<std::uint32_t>(entry.Size, EVENT_LOG_MAXIMUM_RECORD);
    records.push_back({entry.RecordKind, std::vector<std::uint8_t>(entry.Record, entry.Record + size)});
  }
  return records;
}

}  // namespace vorel::sim
