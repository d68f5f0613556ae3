// Event records end to end: the module booted on the board and the substitute
// Foundation, reports made by the platform's reporter through ReportStatusCode,
// and the records read back from the platform's event log, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Hardware/RealTimeClock.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Platform/Firmware/EventLogPpi.h"
#include "Platform/Firmware/EventReporter.h"
#include "Tests/Support/FirmwareFixture.h"
#include "Tests/Support/NativeBoard.h"
#include "Tests/Support/WorkerResults.h"
#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"
#include "VorelEventRecords.h"
#include "Tests/Support/ByteStrings.h"

namespace vorel::test {
namespace {

// Rows of the built table that the cases use.
struct Row {
  std::uint32_t value;
  // Class and code are 16 bits wide here because the record stores them in two bytes, while the
  // table keeps each in one.
  std::uint16_t eventClass;
  std::uint16_t eventCode;
  std::uint8_t severity;
  std::uint16_t tag;
};
// The number in each name is the row's slot. The rows differ in event code (1, 2, 3 and 4), which
// decides how a text payload is read.
constexpr Row kRow4 = {0x801000A3, 0x0A, 0x01, 0x09, 0x0187};
constexpr Row kRow6 = {0x801000B1, 0x08, 0x01, 0x0F, 0x01BF};
constexpr Row kRow7 = {0x801000B2, 0x08, 0x02, 0x0F, 0x01BF};
constexpr Row kRow11 = {0x801000BE, 0x14, 0x04, 0x0F, 0x01BF};
constexpr Row kRow20 = {0x801000AD, 0x05, 0x03, 0x0F, 0x01BF};
constexpr std::size_t kRow6Slot = 6;

// Six single bytes in record order, as plain binary numbers. All zeros, the default, stands for a
// time that is absent.
struct Stamp {
  std::uint8_t century = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0;
};
constexpr Stamp kNoStamp{};

// The clock of every test unless a test sets another time.
constexpr machine::CalendarTime kClockTime = {2024, 3, 9, 23, 41, 10};
// The year 2024 splits into 20 and 24; the 10 seconds of the clock have no place in a stamp.
constexpr Stamp kClockStamp = {20, 24, 3, 9, 23, 41};

void PutStamp(Bytes& bytes, const Stamp& stamp) {
  bytes.insert(bytes.end(), {stamp.century, stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute});
}

// The record the log should hold, written out field by field from the record format.
Bytes Record(const Row& row, const Stamp& first, const Stamp& last, const Bytes& payload = {},
             std::uint8_t severity = 0) {
  Bytes bytes;
  AppendLittleEndian(bytes, row.tag, 2);
  // The fixed part is 30 bytes, but Length leaves two of them out: a 10-byte payload gives 38 in a
  // record of 40.
  AppendLittleEndian(bytes, 28 + payload.size(), 2);
  AppendLittleEndian(bytes, row.value, 4);
  bytes.push_back(1);
  // Severity 0 means the row's own, so an override to 0 cannot be expressed through this helper.
  bytes.push_back(severity != 0 ? severity : row.severity);
  AppendLittleEndian(bytes, row.eventClass, 2);
  AppendLittleEndian(bytes, row.eventCode, 2);
  PutStamp(bytes, first);
  PutStamp(bytes, last);
  // The count in a record is 1 even for a repeated event; repeats show in FirstTime instead.
  AppendLittleEndian(bytes, 1, 4);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

Bytes Pattern(std::size_t length) {
  Bytes bytes(length);
  for (std::size_t index = 0; index < length; index++) {
    // The value wraps at 256, and since 3 is odd no byte repeats within 256 positions; a copy that
    // starts at the wrong offset therefore cannot match.
    bytes[index] = static_cast<std::uint8_t>(index * 3 + 1);
  }
  return bytes;
}

// The terminator is added because the worker copies it into the record with the text.
Bytes Text(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

Bytes Concat(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// One report as the reporter makes it.
struct Report {
  std::uint32_t value;
  // The defaults describe a sized payload in the reporter's buffer, so a case names just what
  // differs. Designated initializers must follow the order of these fields.
  std::uint8_t dataType = VOREL_DATA_TYPE_SIZED;
  std::uint16_t size = 0;
  Bytes payload = {};
  std::uint8_t placement = EVENT_REPORTER_PAYLOAD_IN_BUFFER;
  std::uint64_t dataAddress = 0;
};

// Messages and assertions as "message <level>: <format>" and "assertion: <text>", in
// order; every message of the worker is an error-level one.
std::vector<std::string> Diagnostics() {
  std::vector<std::string> trail;
  // Events takes in both kinds, so whatever this helper has listed no longer fails the test when
  // the recording is cleared.
  for (const DiagnosticEvent& event : RecordedDiagnostics::Events()) {
    if (event.kind == DiagnosticEvent::Kind::kAssertion) {
      trail.push_back("assertion: " + event.assertion.expression);
      continue;
    }
    char level[16];
    std::snprintf(level, sizeof(level), "%08X", event.message.level);
    trail.push_back("message " + std::string(level) + ": " + event.message.format);
  }
  return trail;
}

// These hold the formats as raised, with %d and %r unfilled; the tests check the argument words
// separately.
const std::string kCutMessage = "message 80000000: VorelStatusCodeWorkerConsumer: Data size > %d \n";
const std::string kNoSizeMessage = "message 80000000: VorelStatusCodeWorkerConsumer: Data size = 0 \n";
const std::string kNoTimeMessage = "message 80000000: Could not get system time for VOREL message!\n";
const std::string kNoLogMessage = "message 80000000: Could not log Pei Event to VOREL! %r\n";
const std::string kEntryMessage = "message 00000040: %a\n";

machine::BoardConfiguration BoardWithClockAt(const machine::CalendarTime& time) {
  machine::BoardConfiguration configuration;
  configuration.realTimeClock.time = time;
  return configuration;
}

class VorelEventRecordTest : public ::testing::Test {
 protected:
  // StartModule uses fatal checks, which leave that function alone: after a failure here the test
  // body still runs.
  VorelEventRecordTest() { StartModule(true); }

  // A fresh boot of the Foundation and the module (the reboot puts the table's
  // counters back to zero): the log
  // empty (and installed when asked), the worker registered and its results kept.
  void StartModule(bool withEventLog) {
    // Clearing first makes an unread diagnostic of the previous case fail here, before the boot
    // adds its own.
    RecordedDiagnostics::Clear();
    ASSERT_EQ(firmware.Reboot(), EFI_SUCCESS);
    // The log is emptied even when it is not installed, so that its Calls and Count start from
    // zero in both setups.
    EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES);
    if (withEventLog) {
      ASSERT_EQ(EventLogInstall(firmware.ServicesPointer()), EFI_SUCCESS);
    }
    ASSERT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), EFI_SUCCESS);
    // The comparison covers the whole list, so a second registration of the worker would fail too.
    ASSERT_EQ(firmware.Callbacks(), std::vector<STATUS_CODE_CALLBACK>{VorelStatusCodeWorkerConsumer});
    KeepWorkerResults();
    // The entry message is checked and then cleared, which leaves the tests with the diagnostics
    // of their own reports.
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{kEntryMessage});
    RecordedDiagnostics::Clear();
  }

  // Reports through the services table and returns the worker's result.
  EFI_STATUS Send(const Report& report) {
    // The payload is placed in the buffer whatever the placement says; a report with a given
    // address or no data block simply does not refer to it.
    EXPECT_EQ(EventReporterPlacePayload(report.payload.data(), report.payload.size()), EFI_SUCCESS);
    EVENT_REPORT request;
    // Fields not set below go out as zero.
    std::memset(&request, 0, sizeof(request));
    request.Type = EFI_PROGRESS_CODE;
    request.Value = report.value;
    request.Size = report.size;
    request.DataType = report.dataType;
    request.Placement = report.placement;
    request.DataAddress = report.dataAddress;
    // Old results are dropped right before the report, so the count of one below speaks for this
    // report alone.
    ClearWorkerResults();
    // The reporter returns success even when the worker returns an error, so the worker's result
    // has to come from the kept results.
    EXPECT_EQ(EventReporterReport(firmware.ServicesPointer(), &request), EFI_SUCCESS);
    EXPECT_EQ(WorkerResults().size(), 1u) << "the worker runs once per report";
    // The check above is not fatal, and back() on an empty vector would be undefined, hence the
    // fallback.
    return WorkerResults().empty() ? EFI_SUCCESS : WorkerResults().back();
  }

  // The records the log holds, each as many bytes as Log was given.
  static std::vector<Bytes> Logged() {
    std::vector<Bytes> records;
    for (std::uint32_t index = 0; index < gEventLog.Count; index++) {
      const EVENT_LOG_ENTRY& entry = gEventLog.Entries[index];
      EXPECT_EQ(entry.RecordKind, EVENT_LOG_RECORD_KIND_EVENT);
      // Exactly Size bytes are copied, so a wrong Size fails the comparison even where the stored
      // bytes are right.
      records.emplace_back(entry.Record, entry.Record + entry.Size);
    }
    return records;
  }

  // The payload's address as the block carries it.
  static std::uint64_t PayloadAddress() {
    return reinterpret_cast<std::uintptr_t>(gEventReporter.Payload);
  }

  // The machine is declared first, so it exists before the firmware and outlives it.
  NativeBoard machine{BoardWithClockAt(kClockTime)};
  NativeFirmware firmware;
};

TEST_F(VorelEventRecordTest, TheTypicalReportGivesAFortyByteRecordWithBothStamps) {
  const Bytes payload = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9};
  EXPECT_EQ(Send({.value = kRow6.value, .size = 10, .payload = payload}), EFI_SUCCESS);

  const Bytes expected = {
      0xBF, 0x01,                                      // tag
      0x26, 0x00,                                      // Length 38
      0xB1, 0x00, 0x10, 0x80,                          // value
      0x01, 0x0F,                                      // marker, severity
      0x08, 0x00, 0x01, 0x00,                          // class, code
      20, 24, 3, 9, 23, 41,                            // FirstTime
      20, 24, 3, 9, 23, 41,                            // LastTime
      0x01, 0x00, 0x00, 0x00,                          // count
      0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9};
  EXPECT_EQ(Logged(), std::vector<Bytes>{expected});
  // The size handed to Log is the whole record, 30 + 10 bytes, not the 38 in its Length field.
  EXPECT_EQ(gEventLog.Entries[0].Size, 40u);
  EXPECT_EQ(EventDefinitionTable[kRow6Slot].OccurrenceCount, 1u);
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(VorelEventRecordTest, OnlyTheFirstOccurrenceOfAValueCarriesFirstTime) {
  const Bytes payload = Pattern(10);
  EXPECT_EQ(Send({.value = kRow6.value, .size = 10, .payload = payload}), EFI_SUCCESS);
  // The counter of this value already stands at 1, so the record gets a zero FirstTime. The next
  // report has another value with a counter of its own and carries the time again.
  EXPECT_EQ(Send({.value = kRow6.value, .size = 10, .payload = payload}), EFI_SUCCESS);
  EXPECT_EQ(Send({.value = kRow7.value, .size = 10, .payload = payload}), EFI_SUCCESS);

  EXPECT_EQ(Logged(), (std::vector<Bytes>{Record(kRow6, kClockStamp, kClockStamp, payload),
                                          Record(kRow6, kNoStamp, kClockStamp, payload),
                                          Record(kRow7, kClockStamp, kClockStamp, payload)}));
}

TEST_F(VorelEventRecordTest, SizedPayloadsAreCutTo228BytesWithAMessageAndAnError) {
  // Two cases pass the address of these bytes instead of placing them in the buffer, so the vector
  // must live until the last case has run.
  const Bytes explicitPayload = Pattern(12);
  const Bytes longText = Bytes(300, 'x');
  struct Case {
    const char* name;
    Report report;
    Bytes payload;
    EFI_STATUS result;
  };
  // 228 is the longest payload that fits and 229 the first that is cut. A cut returns an error,
  // yet the shortened record is still logged. In the text case the leading 0x99 is skipped and the
  // cut drops the terminator: 228 characters remain with no zero.
  const Case cases[] = {
      {"Size 300", {.value = kRow6.value, .size = 300, .payload = Pattern(300)}, Pattern(228), EFI_INVALID_PARAMETER},
      {"Size 229", {.value = kRow6.value, .size = 229, .payload = Pattern(229)}, Pattern(228), EFI_INVALID_PARAMETER},
      {"Size 228 fits", {.value = kRow6.value, .size = 228, .payload = Pattern(228)}, Pattern(228), EFI_SUCCESS},
      {"Size below the bytes placed", {.value = kRow6.value, .size = 4, .payload = Pattern(10)}, Pattern(4),
       EFI_SUCCESS},
      {"a text of 300 characters",
       {.value = kRow7.value, .dataType = VOREL_DATA_TYPE_TEXT, .payload = Concat({0x99}, Text(std::string(300, 'x')))},
       Bytes(longText.begin(), longText.begin() + 228), EFI_INVALID_PARAMETER},
      {"an address given as it stands",
       {.value = kRow6.value,
        .size = 12,
        .placement = EVENT_REPORTER_ADDRESS_AS_GIVEN,
        .dataAddress = reinterpret_cast<std::uintptr_t>(explicitPayload.data())},
       explicitPayload, EFI_SUCCESS},
      {"an address with its upper half set, read by its lower 32 bits",
       {.value = kRow6.value,
        .size = 12,
        .placement = EVENT_REPORTER_ADDRESS_AS_GIVEN,
        .dataAddress = 0xFFFFFFFF00000000ull | reinterpret_cast<std::uintptr_t>(explicitPayload.data())},
       explicitPayload, EFI_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh boot for each case zeroes the counters; without it the later cases would lose their
    // FirstTime.
    StartModule(true);
    EXPECT_EQ(Send(c.report), c.result);
    const Row& row = c.report.value == kRow6.value ? kRow6 : kRow7;
    EXPECT_EQ(Logged(), std::vector<Bytes>{Record(row, kClockStamp, kClockStamp, c.payload)});
    if (c.result == EFI_SUCCESS) {
      EXPECT_TRUE(Diagnostics().empty());
    } else {
      EXPECT_EQ(Diagnostics(), std::vector<std::string>{kCutMessage});
      // The message's argument is the limit, not the size that was reported.
      EXPECT_EQ(RecordedDiagnostics::Messages().at(0).words, std::vector<std::uint32_t>{228});
      EXPECT_EQ(RecordedDiagnostics::Messages().at(0).level, DEBUG_ERROR);
      // The largest record: 30 fixed bytes and 228 of payload.
      EXPECT_EQ(gEventLog.Entries[0].Size, 258u);
    }
  }
}

TEST_F(VorelEventRecordTest, TextPayloadsAreReadByTheEventCode) {
  struct Case {
    const char* name;
    Row row;
    Bytes reported;
    Bytes payload;
    std::uint8_t severity;
  };
  // Code 1 copies from byte 0, codes 3 and 4 from byte 6, and code 2 from byte 1. For codes 3 and
  // 4 the severity comes from byte 8; with DISK starting at byte 6 that byte is the S, so the
  // severity is 0x53. Bytes after the terminator, such as the two Z, must not reach the record.
  const Case cases[] = {
      {"code 1: the leading byte, the text and its zero", kRow6, {0x05, 'A', 'B', 0, 'Z', 'Z'}, {0x05, 'A', 'B', 0},
       0},
      {"code 3: text from byte 6, severity from byte 8",
       kRow20,
       {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 'Q', 0, 0x05, 0x77},
       {'Q', 0},
       0x05},
      {"code 4: severity from byte 8 inside the text",
       kRow11,
       {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 'D', 'I', 'S', 'K', 0},
       Text("DISK"),
       'S'},
      {"other codes: the text from byte 1", kRow7, Concat({0x99}, Text("TEXT")), Text("TEXT"), 0},
      {"an empty text keeps its zero", kRow7, {0x99, 0}, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartModule(true);
    // Size plays no part for a text payload.
    EXPECT_EQ(Send({.value = c.row.value, .dataType = VOREL_DATA_TYPE_TEXT, .size = 77, .payload = c.reported}),
              EFI_SUCCESS);
    EXPECT_EQ(Logged(), std::vector<Bytes>{Record(c.row, kClockStamp, kClockStamp, c.payload, c.severity)});
    EXPECT_TRUE(Diagnostics().empty());
  }
}

TEST_F(VorelEventRecordTest, TableTextAndOtherDataTypesGiveTheHeaderAlone) {
  struct Case {
    const char* name;
    Row row;
    Report report;
  };
  // The built rows have an empty default text, so data type 0 has nothing to add. Types 5 and 0xFF
  // ignore the payload even though Size announces one.
  const Case cases[] = {
      {"data type 0 with the built table", kRow6,
       {.value = kRow6.value, .dataType = VOREL_DATA_TYPE_TABLE_TEXT, .size = 10, .payload = Pattern(10)}},
      {"data type 5", kRow6, {.value = kRow6.value, .dataType = 5, .size = 10, .payload = Pattern(10)}},
      {"data type 0xFF, another row", kRow4, {.value = kRow4.value, .dataType = 0xFF, .size = 3, .payload = Pattern(3)}},
      {"no data block at all", kRow6,
       {.value = kRow6.value, .placement = EVENT_REPORTER_NO_DATA_BLOCK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartModule(true);
    // A record without a payload counts as a success, not as an error.
    EXPECT_EQ(Send(c.report), EFI_SUCCESS);
    EXPECT_EQ(Logged(), std::vector<Bytes>{Record(c.row, kClockStamp, kClockStamp)});
    // The fixed part alone, with a Length of 28.
    EXPECT_EQ(gEventLog.Entries[0].Size, 30u);
    EXPECT_TRUE(Diagnostics().empty());
  }
}

TEST_F(VorelEventRecordTest, ATableTextIsCopiedWithItsZeroAndCountedWithOneMore) {
  EVENT_DEFINITION& row = EventDefinitionTable[kRow6Slot];
  ASSERT_EQ(row.StatusCodeValue, kRow6.value);
  // Writes into the live table, which the worker reads when it handles the report.
  std::strcpy(row.DefaultText, "FAN");
  const EFI_STATUS result = Send({.value = kRow6.value, .dataType = VOREL_DATA_TYPE_TABLE_TEXT});
  // The text is wiped before the checks so that a later test finds the row as it was built.
  std::memset(row.DefaultText, 0, sizeof(row.DefaultText));

  EXPECT_EQ(result, EFI_SUCCESS);
  // Three letters, the terminator and one more byte make a payload of 5, so Length is 33.
  EXPECT_EQ(Logged(), std::vector<Bytes>{Record(kRow6, kClockStamp, kClockStamp, {'F', 'A', 'N', 0, 0})});
}

// The data types by the numbers a report writes, so that the module's names for
// them cannot drift from the record format unseen.
TEST_F(VorelEventRecordTest, TheDataTypesAreTheNumbersZeroThreeAndNine) {
  constexpr std::size_t kRow7Slot = 7;
  struct Case {
    const char* name;
    std::uint8_t dataType;
    Bytes reported;
    Bytes payload;
  };
  // The three types are sent with Size 4, but that governs type 3 alone: type 0 gives five bytes
  // whatever Size says, and type 9 runs to the terminator. The row's event code is 2, so its text
  // starts at byte 1.
  const Case cases[] = {
      {"0: the row's text, its zero and one more", 0, Pattern(4), {'F', 'A', 'N', 0, 0}},
      {"3: Size bytes of the payload", 3, Pattern(4), Pattern(4)},
      {"9: the text the payload holds", 9, Concat({0x99}, Text("TEXT")), Text("TEXT")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartModule(true);
    EVENT_DEFINITION& row = EventDefinitionTable[kRow7Slot];
    ASSERT_EQ(row.StatusCodeValue, kRow7.value);
    std::strcpy(row.DefaultText, "FAN");
    const EFI_STATUS result = Send({.value = kRow7.value, .dataType = c.dataType, .size = 4, .payload = c.reported});
    std::memset(row.DefaultText, 0, sizeof(row.DefaultText));

    EXPECT_EQ(result, EFI_SUCCESS);
    EXPECT_EQ(Logged(), std::vector<Bytes>{Record(kRow7, kClockStamp, kClockStamp, c.payload)});
    EXPECT_TRUE(Diagnostics().empty());
  }
}

// The worker's copy of the data block lies where the previous report's copy lay:
// a report without a block must not read the block of the one before.
TEST_F(VorelEventRecordTest, AReportWithoutADataBlockAfterOneWithABlockGivesTheHeaderAlone) {
  EXPECT_EQ(Send({.value = kRow6.value, .size = 10, .payload = Pattern(10)}), EFI_SUCCESS);
  // A different value is used so that the record still has its FirstTime and a leftover payload
  // would be the one difference.
  EXPECT_EQ(Send({.value = kRow7.value, .placement = EVENT_REPORTER_NO_DATA_BLOCK}), EFI_SUCCESS);

  EXPECT_EQ(Logged(), (std::vector<Bytes>{Record(kRow6, kClockStamp, kClockStamp, Pattern(10)),
                                          Record(kRow7, kClockStamp, kClockStamp)}));
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(VorelEventRecordTest, ASizedPayloadOfSizeZeroAssertsAndGivesTheHeaderAlone) {
  // The assertion is recorded and does not stop the worker: the record is still logged and the
  // result is success.
  EXPECT_EQ(Send({.value = kRow6.value, .size = 0, .payload = Pattern(10)}), EFI_SUCCESS);
  EXPECT_EQ(Logged(), std::vector<Bytes>{Record(kRow6, kClockStamp, kClockStamp)});
  EXPECT_EQ(Diagnostics(), std::vector<std::string>{"assertion: VorelEventCodeData.DataHeader.Size > 0"});
}

TEST_F(VorelEventRecordTest, AReportThatAnnouncesAPayloadWithoutAnAddressIsRefusedWhole) {
  struct Case {
    const char* name;
    std::uint8_t dataType;
    std::uint16_t size;
    std::vector<std::string> diagnostics;
  };
  // Both sizes lead to the same refusal but differ in the diagnostic: Size 0 gives an error
  // message, while a nonzero Size trips an assertion.
  const Case cases[] = {
      {"sized, Size 0", VOREL_DATA_TYPE_SIZED, 0, {kNoSizeMessage}},
      {"text, Size 0", VOREL_DATA_TYPE_TEXT, 0, {kNoSizeMessage}},
      {"sized, Size 10", VOREL_DATA_TYPE_SIZED, 10, {"assertion: VorelEventCodeData.DataHeader.Size == 0"}},
      {"text, Size 10", VOREL_DATA_TYPE_TEXT, 10, {"assertion: VorelEventCodeData.DataHeader.Size == 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartModule(true);
    // The buffer does hold ten bytes, but the report gives address 0, so they must not be used.
    EXPECT_EQ(Send({.value = kRow6.value,
                    .dataType = c.dataType,
                    .size = c.size,
                    .payload = Pattern(10),
                    .placement = EVENT_REPORTER_ADDRESS_AS_GIVEN,
                    .dataAddress = 0}),
              EFI_INVALID_PARAMETER);
    // Zero calls shows that the report was dropped before the hand-off; a record that a full log
    // refuses would still count as a call.
    EXPECT_EQ(gEventLog.Calls, 0u) << "Log is not called";
    EXPECT_EQ(Diagnostics(), c.diagnostics);
  }
}

TEST_F(VorelEventRecordTest, WithoutAnEventLogNothingIsHandedOffAndTheResultStands) {
  StartModule(false);

  EXPECT_EQ(Send({.value = kRow6.value, .size = 10, .payload = Pattern(10)}), EFI_SUCCESS);
  EXPECT_EQ(Diagnostics(), std::vector<std::string>{kNoLogMessage});
  // The argument for %r is the status of the failed lookup.
  EXPECT_EQ(RecordedDiagnostics::Messages().at(0).words, std::vector<std::uint32_t>{EFI_NOT_FOUND});

  RecordedDiagnostics::Clear();
  // The missing log does not replace the error of the cut, and the cut is reported before the log
  // is looked up.
  EXPECT_EQ(Send({.value = kRow6.value, .size = 300, .payload = Pattern(300)}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Diagnostics(), (std::vector<std::string>{kCutMessage, kNoLogMessage}));
  EXPECT_EQ(gEventLog.Calls, 0u);

  // The log is looked up for every record: once installed, it gets the next one.
  ASSERT_EQ(EventLogInstall(firmware.ServicesPointer()), EFI_SUCCESS);
  EXPECT_EQ(Send({.value = kRow6.value, .size = 10, .payload = Pattern(10)}), EFI_SUCCESS);
  // FirstTime is zero because the two earlier reports raised the counter although their records
  // went nowhere.
  EXPECT_EQ(Logged(), std::vector<Bytes>{Record(kRow6, kNoStamp, kClockStamp, Pattern(10))});
}

TEST_F(VorelEventRecordTest, AClockThatCannotBeReadGivesZeroStamps) {
  struct Case {
    const char* name;
    void (*breakClock)(machine::RealTimeClock&);
  };
  // Three different faults: the clock's own valid flag is off, a register holds no decimal digits,
  // and the digits are fine but the date does not exist.
  const Case cases[] = {
      {"register D reports the time invalid", [](machine::RealTimeClock& clock) { clock.SetTimeValid(false); }},
      {"a month that is no BCD digit pair",
       [](machine::RealTimeClock& clock) { clock.SetRegister(RTC_MONTH, 0x1A); }},
      {"30 February", [](machine::RealTimeClock& clock) {
         clock.SetRegister(RTC_MONTH, 0x02);
         clock.SetRegister(RTC_DAY_OF_MONTH, 0x30);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartModule(true);
    // The clock is broken after the boot, so the fault meets the report and not the module's
    // start.
    c.breakClock(machine.board.realTimeClock);
    EXPECT_EQ(Send({.value = kRow6.value, .size = 4, .payload = Pattern(4)}), EFI_SUCCESS);
    // Both stamps are zero even on a first occurrence, while the payload and the success result
    // are unaffected.
    EXPECT_EQ(Logged(), std::vector<Bytes>{Record(kRow6, kNoStamp, kNoStamp, Pattern(4))});
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{kNoTimeMessage});
    // Puts the valid flag and the date back, so that one case's fault does not carry over into the
    // next.
    machine.board.realTimeClock.SetTimeValid(true);
    machine.board.realTimeClock.SetCalendar(kClockTime);
  }
}

TEST_F(VorelEventRecordTest, StampsSplitTheYearIntoCenturyAndYearAndKeepTheHour) {
  struct Case {
    const char* name;
    machine::CalendarTime time;
    Stamp stamp;
  };
  // The year is split by 100: 1999 gives 19 and 99, 2000 gives 20 and 0. A year byte of 0 or an
  // hour of 0 is therefore a real value and does not mean a missing time. Hour 23 stays 23, with
  // no 12-hour form.
  const Case cases[] = {
      {"2024, late evening", {2024, 12, 31, 23, 59, 10}, {20, 24, 12, 31, 23, 59}},
      {"1999, midnight", {1999, 1, 2, 0, 5, 10}, {19, 99, 1, 2, 0, 5}},
      {"2000, a leap day", {2000, 2, 29, 12, 30, 10}, {20, 0, 2, 29, 12, 30}},
      {"2100", {2100, 7, 4, 9, 1, 10}, {21, 0, 7, 4, 9, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartModule(true);
    machine.board.realTimeClock.SetCalendar(c.time);
    // Data type 5 adds no payload, which leaves the stamps as the part under test.
    EXPECT_EQ(Send({.value = kRow6.value, .dataType = 5}), EFI_SUCCESS);
    EXPECT_EQ(Logged(), std::vector<Bytes>{Record(kRow6, c.stamp, c.stamp)});
  }
}

TEST_F(VorelEventRecordTest, AFullEventLogRefusesTheRecordAndTheWorkerGoesOn) {
  // The log is already installed by the fixture; this empties it again and leaves room for one
  // record.
  EventLogReset(1);
  EXPECT_EQ(Send({.value = kRow6.value, .size = 2, .payload = {0xAA, 0xBB}}), EFI_SUCCESS);
  // The refusal does not reach the worker's result, which stays a success.
  EXPECT_EQ(Send({.value = kRow7.value, .size = 2, .payload = {0xCC, 0xDD}}), EFI_SUCCESS);

  EXPECT_EQ(Logged(), std::vector<Bytes>{Record(kRow6, kClockStamp, kClockStamp, {0xAA, 0xBB})});
  // Both records were handed to the log, and one was turned away.
  EXPECT_EQ(gEventLog.Calls, 2u);
  EXPECT_EQ(gEventLog.Refused, 1u);
  // A refusal raises no message, unlike a log that cannot be found.
  EXPECT_TRUE(Diagnostics().empty());
}

}  // namespace
}  // namespace vorel::test
