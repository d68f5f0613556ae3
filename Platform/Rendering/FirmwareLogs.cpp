#include "Platform/Rendering/FirmwareLogs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <stdexcept>

#include "Platform/Firmware/DiagnosticLog.h"
#include "Platform/Firmware/EventLogStorage.h"

namespace vorel::rendering {

namespace {

template <typename T>
T ReadAt(const MemoryReader& memory, std::uint32_t address) {
  std::uint8_t bytes[sizeof(T)];
  if (!memory(address, bytes, sizeof(T))) {
    throw std::runtime_error("the firmware's log cannot be read at address " + std::to_string(address));
  }
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

template <typename Entry>
Entry EntryAt(const MemoryReader& memory, std::uint32_t storage, std::size_t entriesOffset, std::uint32_t index) {
  return ReadAt<Entry>(memory, static_cast<std::uint32_t>(storage + entriesOffset + index * sizeof(Entry)));
}

std::string FormatOf(std::span<const std::uint8_t> record) {
  if (record.size() <= DEBUG_MESSAGE_FORMAT_OFFSET) {
    return {};
  }
  const auto format = record.subspan(DEBUG_MESSAGE_FORMAT_OFFSET);
  return std::string(format.begin(), std::find(format.begin(), format.end(), 0));
}

}  // namespace

// Only the entries a log holds are read: a stage keeps a few of its 64 or 128.
std::vector<LoggedRecord> ReadEventLog(std::uint32_t storage, const MemoryReader& memory) {
  const std::uint32_t count = std::min(ReadAt<std::uint32_t>(memory, storage + offsetof(EVENT_LOG_STORAGE, Count)),
                                       EVENT_LOG_MAXIMUM_ENTRIES);
  std::vector<LoggedRecord> records;
  for (std::uint32_t index = 0; index < count; index++) {
    const auto entry = EntryAt<EVENT_LOG_ENTRY>(memory, storage, offsetof(EVENT_LOG_STORAGE, Entries), index);
    const std::size_t size = std::min<std::size_t>(entry.Size, EVENT_LOG_MAXIMUM_RECORD);
    records.push_back({entry.RecordKind, std::vector<std::uint8_t>(entry.Record, entry.Record + size)});
  }
  return records;
}

std::vector<LoggedRecord> ReadDiagnosticLog(std::uint32_t storage, const MemoryReader& memory) {
  const std::uint32_t count = std::min(ReadAt<std::uint32_t>(memory, storage + offsetof(DIAGNOSTIC_LOG, Count)),
                                       DIAGNOSTIC_LOG_MAXIMUM_ENTRIES);
  std::vector<LoggedRecord> records;
  for (std::uint32_t index = 0; index < count; index++) {
    const auto entry = EntryAt<DIAGNOSTIC_LOG_ENTRY>(memory, storage, offsetof(DIAGNOSTIC_LOG, Entries), index);
    const std::size_t size = std::min<std::size_t>(entry.Size, DIAGNOSTIC_LOG_MAXIMUM_RECORD);
    records.push_back({entry.Kind, std::vector<std::uint8_t>(entry.Record, entry.Record + size)});
  }
  return records;
}

std::uint32_t DiagnosticsDropped(std::uint32_t storage, const MemoryReader& memory) {
  return ReadAt<std::uint32_t>(memory, storage + offsetof(DIAGNOSTIC_LOG, Dropped));
}

Diagnostics DecodeDiagnostics(const std::vector<LoggedRecord>& records, const MemoryReader& memory) {
  Diagnostics diagnostics;
  for (const LoggedRecord& record : records) {
    if (record.kind == DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE) {
      diagnostics.messages.push_back(
          {DebugMessageLevel(record.bytes), FormatOf(record.bytes), RenderDebugMessage(record.bytes, memory)});
      diagnostics.arrival.push_back(Diagnostics::Kind::kMessage);
    } else if (record.kind == DIAGNOSTIC_LOG_KIND_ASSERTION) {
      diagnostics.assertions.push_back(DecodeAssertion(record.bytes));
      diagnostics.arrival.push_back(Diagnostics::Kind::kAssertion);
    }
  }
  return diagnostics;
}

std::optional<AssertionText> LastAssertion(const Diagnostics& diagnostics) {
  if (diagnostics.assertions.empty()) {
    return std::nullopt;
  }
  return diagnostics.assertions.back();
}

}  // namespace vorel::rendering
