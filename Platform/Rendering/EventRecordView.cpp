/*
 * Splits the raw bytes of an event record into tag, header and payload. ReadEventRecord compares
 * the size with two thresholds, one for the tag and one for tag plus header, and fills in only the
 * parts that are wholly present. The helpers do no bounds checks of their own and rely on those
 * comparisons.
 */
#include "Platform/Rendering/EventRecordView.h"

#include <algorithm>

namespace vorel::rendering {

namespace {

// Field offsets within the header.
constexpr std::size_t kLengthOffset = EVENT_HEADER_LENGTH_OFFSET;
constexpr std::size_t kValueOffset = EVENT_HEADER_VALUE_OFFSET;
constexpr std::size_t kMarkerOffset = EVENT_HEADER_MARKER_OFFSET;
constexpr std::size_t kSeverityOffset = EVENT_HEADER_SEVERITY_OFFSET;
constexpr std::size_t kClassOffset = EVENT_HEADER_CLASS_OFFSET;
constexpr std::size_t kCodeOffset = EVENT_HEADER_CODE_OFFSET;
constexpr std::size_t kFirstTimeOffset = EVENT_HEADER_FIRST_TIME_OFFSET;
constexpr std::size_t kLastTimeOffset = EVENT_HEADER_LAST_TIME_OFFSET;
constexpr std::size_t kCountOffset = EVENT_HEADER_COUNT_OFFSET;
// The count must be the header's last field, ending exactly at its size; a layout change that
// breaks this stops the build.
static_assert(kCountOffset + sizeof(std::uint32_t) == kEventHeaderSize);
static_assert(std::tuple_size_v<EventStamp> == EVENT_STAMP_SIZE);

// The caller ensures that offset + width lies within the bytes and that width is at most 4. Bytes
// 78 56 at the offset with width 2 give 0x5678.
std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < width; index++) {
    value |= static_cast<std::uint32_t>(bytes[offset + index]) << (8 * index);
  }
  return value;
}

EventStamp Stamp(std::span<const std::uint8_t> header, std::size_t offset) {
  EventStamp stamp{};
  std::copy_n(header.begin() + static_cast<std::ptrdiff_t>(offset), stamp.size(), stamp.begin());
  return stamp;
}

}  // namespace

EventRecordView ReadEventRecord(std::span<const std::uint8_t> bytes) {
  EventRecordView view;
  if (bytes.size() >= kRecordTagSize) {
    view.tag = static_cast<std::uint16_t>(Little(bytes, 0, kRecordTagSize));
  }
  if (bytes.size() >= kRecordPayloadOffset) {
    // Field offsets count from the header's start, so the tag is cut off first.
    const std::span<const std::uint8_t> header = bytes.subspan(kRecordTagSize, kEventHeaderSize);
    view.header = EventHeaderView{
        .length = static_cast<std::uint16_t>(Little(header, kLengthOffset, 2)),
        .statusCodeValue = Little(header, kValueOffset, 4),
        .marker = header[kMarkerOffset],
        .severity = header[kSeverityOffset],
        .eventClass = static_cast<std::uint16_t>(Little(header, kClassOffset, 2)),
        .eventCode = static_cast<std::uint16_t>(Little(header, kCodeOffset, 2)),
        .firstTime = Stamp(header, kFirstTimeOffset),
        .lastTime = Stamp(header, kLastTimeOffset),
        .count = Little(header, kCountOffset, 4),
    };
    // The payload is everything after the header, and empty when the record ends there. Its extent
    // comes from the record's size, not from the header's length field.
    view.payload.assign(bytes.begin() + kRecordPayloadOffset, bytes.end());
  }
  return view;
}

}  // namespace vorel::rendering
