// An event record as the event log received it, read field by field: the tag,
// the 28-byte header and the payload. A record shorter than its fields (a
// tag-only record) leaves the missing fields empty.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "RecordLayout.h"

namespace vorel::rendering {

// Binary event time: century, year in the century, month, day, hour, minute.
using EventStamp = std::array<std::uint8_t, 6>;

struct EventHeaderView {
  std::uint16_t length = 0;
  std::uint32_t statusCodeValue = 0;
  std::uint8_t marker = 0;
  std::uint8_t severity = 0;
  std::uint16_t eventClass = 0;
  std::uint16_t eventCode = 0;
  EventStamp firstTime{};
  EventStamp lastTime{};
  std::uint32_t count = 0;
};

struct EventRecordView {
  std::optional<std::uint16_t> tag;
  std::optional<EventHeaderView> header;
  std::vector<std::uint8_t> payload;
};

// Offsets of the record handed to the log (little-endian, byte-packed).
inline constexpr std::size_t kRecordTagSize = EVENT_RECORD_TAG_SIZE;
inline constexpr std::size_t kEventHeaderSize = EVENT_HEADER_SIZE;
inline constexpr std::size_t kRecordPayloadOffset = kRecordTagSize + kEventHeaderSize;

EventRecordView ReadEventRecord(std::span<const std::uint8_t> bytes);

}  // namespace vorel::rendering
