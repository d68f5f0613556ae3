/*
 * Decodes a log of debug messages and assertions into the form the reports use. ReadDiagnostics
 * walks the log and hands its entries to AddDiagnostic, which adds one record at a time. Messages
 * and assertions go to separate lists while arrival notes the kind of each, so stepping through
 * both lists by it restores the original order. Entries of other kinds are skipped.
 */
#include "Tools/vorel-sim/DiagnosticsReading.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace vorel::sim {

namespace {

std::string FormatOf(std::span<const std::uint8_t> record) {
  // Taking a subspan from beyond the record's end would be undefined, so a record too short to
  // hold a format gives an empty string.
  if (record.size() <= DEBUG_MESSAGE_FORMAT_OFFSET) {
    return {};
  }
  const auto format = record.subspan(DEBUG_MESSAGE_FORMAT_OFFSET);
  // Without a terminating zero the search ends at the end of the record, and the format is
  // whatever the record holds.
  const auto end = std::find(format.begin(), format.end(), 0);
  return std::string(format.begin(), end);
}

}  // namespace

void AddDiagnostic(Diagnostics& diagnostics, std::uint32_t kind, std::span<const std::uint8_t> record,
                   const rendering::MemoryReader& memory) {
  if (kind == DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE) {
    diagnostics.messages.push_back(
        {rendering::DebugMessageLevel(record), FormatOf(record), rendering::RenderDebugMessage(record, memory)});
    diagnostics.arrival.push_back(Diagnostics::Kind::kMessage);
  } else if (kind == DIAGNOSTIC_LOG_KIND_ASSERTION) {
    rendering::AssertionText assertion = rendering::DecodeAssertion(record);
    diagnostics.assertions.push_back({std::move(assertion.file), assertion.line, std::move(assertion.expression)});
    diagnostics.arrival.push_back(Diagnostics::Kind::kAssertion);
  }
}

Diagnostics ReadDiagnostics(const DIAGNOSTIC_LOG& log, const rendering::MemoryReader& memory) {
  Diagnostics diagnostics;
  // A Count above the maximum is cut to it, which keeps the loop inside Entries; the Size of an
  // entry is capped likewise below.
  const std::uint32_t count = std::min(log.Count, DIAGNOSTIC_LOG_MAXIMUM_ENTRIES);
  for (std::uint32_t index = 0; index < count; index++) {
    const DIAGNOSTIC_LOG_ENTRY& entry = log.Entries[index];
    AddDiagnostic(diagnostics, entry.Kind,
                  std::span<const std::uint8_t>(entry.Record, std::min(entry.Size, DIAGNOSTIC_LOG_MAXIMUM_RECORD)),
                  memory);
  }
  return diagnostics;
}

}  // namespace vorel::sim
