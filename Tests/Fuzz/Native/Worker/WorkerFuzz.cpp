// Fuzz target of the worker: reports of any value (from the table or not), type,
// data type, DataHeader.Size and DataAddress (zero, the payload, just past it,
// with its upper half set), with payload bytes and texts whose terminator may lie
// beyond the payload, in the mapped area after it. Each record the event log
// receives must be the one the record rules build from the row, the block and the
// payload: at most 258 bytes, its Length its size less 2, and every byte from the
// tag, the header or the payload (the painted stack shows any other).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Firmware/StatusCodeListener.h"
#include "Platform/Firmware/EventLogPpi.h"
#include "RecordLayout.h"
#include "Tests/Fuzz/Native/Support/FuzzInput.h"
#include "Tests/Fuzz/Native/Support/FuzzPlatform.h"
#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"
#include "VorelEventRecords.h"

namespace {

using vorel::fuzz::FuzzInput;
using vorel::fuzz::Require;

constexpr std::size_t kReportsPerInput = 4;
constexpr std::size_t kTableRows = 33;
constexpr std::size_t kRecordHeaderOffset = offsetof(EVENT_RECORD, Header);
// Mapped bytes after every payload: the longest copy (228 bytes) from any start
// within the payload and every text scan end inside them.
constexpr std::size_t kMappedTail = 256;

// Where a text payload's text lies, by event code, as the record rules say: code
// 1 keeps the byte before its text; codes 3 and 4 carry the severity at byte 8
// and the text from byte 6; any other code's text follows one byte, not kept.
constexpr std::uint16_t kCodeKeepingLeadingByte = 1;
constexpr std::uint16_t kCodeWithSeverityLow = 3;
constexpr std::uint16_t kCodeWithSeverityHigh = 4;
constexpr std::size_t kSeverityOffset = 8;
constexpr std::size_t kTextAfterSeverity = 6;
constexpr std::size_t kTextAfterLeadingByte = 1;
// The text's terminating zero, copied with it.
constexpr std::size_t kTerminator = 1;

enum class Address : std::uint8_t { kZero, kPayload, kPastPayload, kPayloadUpperHalfSet, kCount };

struct Report {
  EFI_STATUS_CODE_TYPE type;
  EFI_STATUS_CODE_VALUE value;
  std::uint16_t size;
  std::uint8_t dataType;
  Address address;
  std::uint32_t upperHalf;
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> after;
};

Report TakeReport(FuzzInput& input, const EVENT_DEFINITION* table) {
  Report report;
  const std::uint8_t row = input.Take<std::uint8_t>();
  report.value = input.Take<std::uint32_t>();
  if (row < 2 * kTableRows) {
    report.value = table[row % kTableRows].StatusCodeValue;
  }
  report.type = input.Take<std::uint32_t>();
  report.size = input.Take<std::uint16_t>();
  report.dataType = input.Take<std::uint8_t>();
  report.address = static_cast<Address>(input.Take<std::uint8_t>() % static_cast<std::uint8_t>(Address::kCount));
  report.upperHalf = input.Take<std::uint32_t>() | 1;
  report.payload = input.TakeBytes(input.Take<std::uint8_t>());
  report.after = input.TakeBytes(input.Take<std::uint8_t>() % 32);
  return report;
}

std::size_t TextLength(const std::uint8_t* text) { return std::strlen(reinterpret_cast<const char*>(text)); }

// The record the rules build, and the worker's result, for a row hit.
struct Expected {
  bool handedOff = true;
  EFI_STATUS result = EFI_SUCCESS;
  std::vector<std::uint8_t> record;
};

Expected Build(const EVENT_DEFINITION& row, std::uint32_t occurrence, const Report& report,
               const std::uint8_t* payloadStart, bool addressGiven, const EVENT_STAMP& stamp) {
  Expected expected;
  EVENT_HEADER header{};
  header.Length = sizeof(EVENT_HEADER);
  header.StatusCodeValue = report.value;
  header.Marker = 1;
  header.Severity = row.Severity;
  header.EventClass = row.EventClass;
  header.EventCode = row.EventCode;
  if (occurrence <= 1) {
    header.FirstTime = stamp;
  }
  header.LastTime = stamp;
  header.Count = 1;

  const std::uint8_t* source = nullptr;
  std::size_t size = 0;
  if (report.dataType == VOREL_DATA_TYPE_SIZED || report.dataType == VOREL_DATA_TYPE_TEXT) {
    if (!addressGiven) {
      // Announced but not given: refused whole, whatever the size says.
      expected.handedOff = false;
      expected.result = EFI_INVALID_PARAMETER;
      return expected;
    }
    if (report.dataType == VOREL_DATA_TYPE_SIZED) {
      source = payloadStart;
      size = report.size;
    } else if (row.EventCode == kCodeKeepingLeadingByte) {
      source = payloadStart;
      size = kTextAfterLeadingByte + TextLength(payloadStart + kTextAfterLeadingByte) + kTerminator;
    } else if (row.EventCode == kCodeWithSeverityLow || row.EventCode == kCodeWithSeverityHigh) {
      header.Severity = payloadStart[kSeverityOffset];
      source = payloadStart + kTextAfterSeverity;
      size = TextLength(source) + kTerminator;
    } else {
      source = payloadStart + kTextAfterLeadingByte;
      size = TextLength(source) + kTerminator;
    }
    if (size > EVENT_RECORD_MAXIMUM_DATA) {
      size = EVENT_RECORD_MAXIMUM_DATA;
      expected.result = EFI_INVALID_PARAMETER;
    }
  } else if (report.dataType == VOREL_DATA_TYPE_TABLE_TEXT && row.DefaultText[0] != '\0') {
    source = reinterpret_cast<const std::uint8_t*>(row.DefaultText);
    size = std::strlen(row.DefaultText) + kTerminator;
    header.Length += 1;
  }
  EVENT_RECORD record{};
  record.RecordTag = row.RecordTag;
  header.Length += static_cast<std::uint16_t>(size);
  record.Header = header;
  if (size != 0) {
    std::memcpy(record.Payload, source, size);
  }
  const std::size_t length = kRecordHeaderOffset + record.Header.Length;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  expected.record.assign(bytes, bytes + length);
  return expected;
}

EVENT_STAMP StampOf(const std::uint8_t* record) {
  EVENT_STAMP stamp;
  std::memcpy(&stamp, record + kRecordHeaderOffset + offsetof(EVENT_HEADER, LastTime), sizeof(stamp));
  return stamp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  vorel::fuzz::FuzzPlatform platform;
  platform.SetSelectors(vorel::fuzz::TakeSelectors(input));
  platform.StartModule();

  // The rows as the image carries them, through the end of the table (the zero
  // slots after it are never read); the counters are counted here too. Kept
  // from input to input and copied with memcpy: a fresh 8 KiB block would come
  // out of the allocator's quarantine as fresh pages.
  const EVENT_DEFINITION* const slots = EventDefinitionTable;
  const EVENT_DEFINITION* const slotsEnd = slots + EVENT_DEFINITION_TABLE_SLOTS;
  const EVENT_DEFINITION* const tableEnd = std::find_if(slots, slotsEnd, [](const EVENT_DEFINITION& row) {
    return row.StatusCodeValue == EVENT_DEFINITION_END_OF_TABLE;
  });
  static std::vector<EVENT_DEFINITION> rows;
  rows.resize(static_cast<std::size_t>((tableEnd == slotsEnd ? slotsEnd : tableEnd + 1) - slots));
  std::memcpy(rows.data(), slots, rows.size() * sizeof(EVENT_DEFINITION));
  for (std::size_t number = 0; number < kReportsPerInput && input.Left() != 0; number++) {
    const Report report = TakeReport(input, rows.data());

    // The payload, the bytes after it and a zero tail, all mapped.
    std::vector<std::uint8_t> area(report.payload);
    area.insert(area.end(), report.after.begin(), report.after.end());
    area.resize(area.size() + kMappedTail, 0);
    const std::uint8_t* payloadStart = area.data();
    if (report.address == Address::kPastPayload) {
      payloadStart += report.payload.size();
    }
    VOREL_EVENT_CODE_DATA block{};
    block.DataHeader.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
    block.DataHeader.Size = report.size;
    block.DataType = report.dataType;
    const bool addressGiven = report.address != Address::kZero;
    if (addressGiven) {
      block.DataAddress = reinterpret_cast<std::uintptr_t>(payloadStart);
    }
    if (report.address == Address::kPayloadUpperHalfSet) {
      block.DataAddress |= static_cast<std::uint64_t>(report.upperHalf) << 32;
    }

    EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES);
    DiagnosticLogReset();
    const std::vector<std::uint8_t> areaBefore = area;
    const EFI_STATUS result = platform.Call("the worker", vorel::fuzz::kCallBound, [&] {
      return static_cast<std::uint32_t>(VorelStatusCodeWorkerConsumer(report.type, report.value, &block, 0, nullptr));
    });
    Require(area == areaBefore, "the worker does not write the report's payload");

    const EVENT_DEFINITION* row = nullptr;
    for (EVENT_DEFINITION& candidate : rows) {
      if (candidate.StatusCodeValue == EVENT_DEFINITION_END_OF_TABLE) {
        break;
      }
      if (candidate.StatusCodeValue == report.value) {
        candidate.OccurrenceCount++;
        row = &candidate;
        break;
      }
    }
    if (row == nullptr) {
      Require(result == EFI_SUCCESS, "a value the table does not list gives EFI_SUCCESS");
      Require(gEventLog.Calls == 0, "a value the table does not list is not logged");
      Require(gDiagnosticLog.Count == 0, "a value the table does not list prints nothing");
      continue;
    }

    Require(gEventLog.Calls <= 1, "one report gives at most one record");
    Require(gEventLog.Refused == 0, "the event log accepts every record the worker hands off");
    const EVENT_STAMP stamp = gEventLog.Count == 1 ? StampOf(gEventLog.Entries[0].Record) : EVENT_STAMP{};
    const Expected expected = Build(*row, row->OccurrenceCount, report, payloadStart, addressGiven, stamp);
    Require(result == expected.result, "the worker's result is the record rules' result");
    Require(gEventLog.Count == (expected.handedOff ? 1u : 0u), "a record is handed off exactly when the rules say so");
    if (!expected.handedOff) {
      continue;
    }
    const EVENT_LOG_ENTRY& entry = gEventLog.Entries[0];
    Require(entry.Size <= EVENT_LOG_MAXIMUM_RECORD, "a record is at most 258 bytes");
    std::uint16_t length;
    std::memcpy(&length, entry.Record + kRecordHeaderOffset, sizeof(length));
    Require(length + kRecordHeaderOffset == entry.Size, "a record's Length is its size less 2");
    Require(entry.Size == expected.record.size(), "a record's size is the rules' size");
    Require(std::memcmp(entry.Record, expected.record.data(), entry.Size) == 0,
            "every record byte is the tag's, the header's or the payload's");
  }
  return 0;
}
