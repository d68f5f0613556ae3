// Fuzz target of the reader of record dumps (`vorel-sim decode`): any text
// either reads into records or raises a DumpError, in both layouts and in
// every form (plain hex, a text dump, JSON); nothing else may happen. A record
// read is as long as its Length says (or a tag alone, except inside a
// concatenated log of plain hex), has the header's marker, and the records cover the dump's bytes
// back to back; the text and JSON writers take every record read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "RecordLayout.h"
#include "Tools/vorel-sim/DecodeCommand.h"
#include "Tools/vorel-sim/RecordDump.h"

namespace {

void Check(std::string_view text, vorel::sim::DumpLayout layout) {
  const bool concatenatedHex = layout == vorel::sim::DumpLayout::kConcatenated &&
                               vorel::sim::FormOf(text) == vorel::sim::DumpForm::kPlainHex;
  try {
    const std::vector<vorel::sim::DumpedRecord> records = vorel::sim::ReadRecordDump(text, layout, "fuzz");
    std::size_t offset = 0;
    for (const vorel::sim::DumpedRecord& record : records) {
      const std::vector<std::uint8_t>& bytes = record.bytes;
      if (record.offset != offset) {
        __builtin_trap();
      }
      offset += bytes.size();
      if (bytes.size() == EVENT_RECORD_TAG_SIZE && !concatenatedHex) {
        continue;
      }
      const std::size_t length = bytes.size() < EVENT_RECORD_TAG_SIZE + EVENT_HEADER_SIZE
                                     ? 0
                                     : std::size_t{bytes[EVENT_RECORD_TAG_SIZE]} |
                                           std::size_t{bytes[EVENT_RECORD_TAG_SIZE + 1]} << 8;
      if (length < EVENT_HEADER_SIZE || bytes.size() != EVENT_RECORD_TAG_SIZE + length ||
          bytes[EVENT_RECORD_TAG_SIZE + EVENT_HEADER_MARKER_OFFSET] != EVENT_HEADER_MARKER) {
        __builtin_trap();
      }
    }
    (void)vorel::sim::WriteDecoded(records, false);
    (void)vorel::sim::WriteDecoded(records, true);
  } catch (const vorel::sim::DumpError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, vorel::sim::DumpLayout::kOnePerLine);
  Check(text, vorel::sim::DumpLayout::kConcatenated);
  return 0;
}
