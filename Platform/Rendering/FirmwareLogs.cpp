/*
 * Copies the firmware's logs out of the reporting machine's memory and decodes the diagnostic
 * ones. ReadLog serves both log types, taking the storage layout as a template argument and
 * clamping counts and sizes found in memory before using them. DecodeDiagnostics then works on the
 * copied records, but still needs the MemoryReader for arguments that are addresses. A failed read
 * of the log itself throws, while an unreadable argument only shows in the message text.
 */
#include "Platform/Rendering/FirmwareLogs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <stdexcept>
#include <type_traits>

#include "Platform/Firmware/DiagnosticLog.h"
#include "Platform/Firmware/EventLogStorage.h"

namespace vorel::rendering {

namespace {

template <typename T>
T ReadAt(const MemoryReader& memory, std::uint32_t address) {
  // The bytes are copied into a T, so T must be trivially copyable and laid out the same in the
  // host and the firmware.
  std::uint8_t bytes[sizeof(T)];
  if (!memory(address, bytes, sizeof(T))) {
    throw std::runtime_error("the firmware's log cannot be read at address " + std::to_string(address));
  }
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// The entries a log's storage holds, Count of them at most its capacity, each
// record cut to what an entry keeps. Only those are read: a stage fills a few.
template <typename Storage, typename Entry>
std::vector<LoggedRecord> ReadLog(std::uint32_t storage, const MemoryReader& memory, std::uint32_t Entry::*kind) {
  static_assert(std::is_same_v<std::remove_extent_t<decltype(Storage::Entries)>, Entry>, "the entries' own kind");
  constexpr std::uint32_t kCapacity = std::extent_v<decltype(Storage::Entries)>;
  // Count comes from the machine's memory, so it is capped at the capacity to keep the loop within
  // the Entries array.
  const std::uint32_t count = std::min(ReadAt<std::uint32_t>(memory, storage + offsetof(Storage, Count)), kCapacity);
  std::vector<LoggedRecord> records;
  for (std::uint32_t index = 0; index < count; index++) {
    const auto entry =
        ReadAt<Entry>(memory, static_cast<std::uint32_t>(storage + offsetof(Storage, Entries) + index * sizeof(Entry)));
    // The stored size may exceed what the entry keeps; the cap keeps the copy inside Record.
    const std::size_t size = std::min<std::size_t>(entry.Size, sizeof(entry.Record));
    records.push_back({entry.*kind, std::vector<std::uint8_t>(entry.Record, entry.Record + size)});
  }
  return records;
}

// Gives the format before any argument is filled in, ending at its zero or at the record's end.
std::string FormatOf(std::span<const std::uint8_t> record) {
  if (record.size() <= DEBUG_MESSAGE_FORMAT_OFFSET) {
    return {};
  }
  const auto format = record.subspan(DEBUG_MESSAGE_FORMAT_OFFSET);
  return std::string(format.begin(), std::find(format.begin(), format.end(), 0));
}

}  // namespace

std::vector<LoggedRecord> ReadEventLog(std::uint32_t storage, const MemoryReader& memory) {
  // The two logs name their kind field differently, so each caller passes a pointer to its own
  // member.
  return ReadLog<EVENT_LOG_STORAGE>(storage, memory, &EVENT_LOG_ENTRY::RecordKind);
}

std::vector<LoggedRecord> ReadDiagnosticLog(std::uint32_t storage, const MemoryReader& memory) {
  return ReadLog<DIAGNOSTIC_LOG>(storage, memory, &DIAGNOSTIC_LOG_ENTRY::Kind);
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
      // Each push to a list is paired with one to arrival, which keeps the order across both
      // lists. Message, assertion, message gives kMessage, kAssertion, kMessage, and the second
      // kMessage stands for messages[1].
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
