/*
 * Splits an event record's raw bytes into tag, header and payload, as far as the bytes reach.
 * ReadEventRecord checks the length before it calls Little and Stamp, which check no bounds
 * themselves. What a short record lacks keeps the view's default.
 */
#include "Tools/vorel-sim/EventRecordView.h"

#include <algorithm>

namespace vorel::sim {

namespace {

// Field offsets within the header.
constexpr std::size_t kLengthOffset = 0;
constexpr std::size_t kValueOffset = 2;
constexpr std::size_t kMarkerOffset = 6;
constexpr std::size_t kSeverityOffset = 7;
constexpr std::size_t kClassOffset = 8;
constexpr std::size_t kCodeOffset = 10;
constexpr std::size_t kFirstTimeOffset = 12;
constexpr std::size_t kLastTimeOffset = 18;
constexpr std::size_t kCountOffset = 24;
// The last field, four bytes at offset 24, has to end the header exactly at 28; an offset table
// that disagrees with the header size does not build.
static_assert(kCountOffset + sizeof(std::uint32_t) == kEventHeaderSize);

std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < width; index++) {
    // The lowest byte comes first: 0x34 0x12 gives 0x34 | 0x12 << 8 = 0x1234. The result holds a
    // width of up to four bytes.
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
  // The header is read whole or not at all; a record that ends right after it has an empty
  // payload.
  if (bytes.size() >= kRecordPayloadOffset) {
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
    view.payload.assign(bytes.begin() + kRecordPayloadOffset, bytes.end());
  }
  return view;
}

}  // namespace vorel::sim
