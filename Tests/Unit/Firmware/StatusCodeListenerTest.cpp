/*
 * Checks which status code reports the listener copies into the diagnostic log, and how the log
 * behaves at its limits. A report passes from the listener through a test of its value and
 * extended data into an entry that holds a kind, a size and a bounded copy of the data. Reports
 * that do not qualify are passed over with a success status, and qualifying ones that find the log
 * full are just counted. The log is global, so it is reset before each test and between cases.
 */
#include "Platform/Firmware/StatusCodeListener.h"

#include <cstring>
#include <vector>

#include "Guid/ModuleGuids.h"
#include "Pi/StatusCode.h"
#include "Tests/Support/NativeMachine.h"

namespace vorel::test {
namespace {

constexpr EFI_GUID kOtherGuid = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};

// A report's extended data: the 20-byte header and `size` bytes counting up from `first`.
struct Envelope {
  EFI_STATUS_CODE_DATA header;
  // Room for the longest envelope made here, 250 bytes; a size above 300 would write past the
  // array.
  std::uint8_t data[300];
};

Envelope MakeEnvelope(const EFI_GUID& type, std::uint16_t size, std::uint8_t first = 1) {
  // Zeroing the envelope first means that data bytes beyond the given size read as 0.
  Envelope envelope{};
  envelope.header.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  envelope.header.Size = size;
  envelope.header.Type = type;
  for (std::size_t index = 0; index < size; index++) {
    envelope.data[index] = static_cast<std::uint8_t>(first + index);
  }
  return envelope;
}

class StatusCodeListenerTest : public MachineTest {
 protected:
  StatusCodeListenerTest() { DiagnosticLogReset(); }
};

TEST_F(StatusCodeListenerTest, OnlyTheModulesTwoRecordsAreKeptWithTheirKind) {
  struct Case {
    const char* name;
    std::uint32_t value;
    const EFI_GUID* type;  // null: no extended data
    std::uint32_t kind;    // 0: not kept
  };
  // The two values are treated differently: a debug message must have the matching data type,
  // while an assertion is kept with any data type as long as there is data.
  const Case cases[] = {
      {"a debug message record", 0x03050000, &gEfiStatusCodeDataTypeDebugGuid, DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE},
      {"the message value with another data type", 0x03050000, &kOtherGuid, 0},
      {"the message value without data", 0x03050000, nullptr, 0},
      {"an assertion record", 0x03050007, &gEfiStatusCodeSpecificDataGuid, DIAGNOSTIC_LOG_KIND_ASSERTION},
      {"the assertion value with another data type", 0x03050007, &kOtherGuid, DIAGNOSTIC_LOG_KIND_ASSERTION},
      {"the assertion value without data", 0x03050007, nullptr, 0},
      {"an event status code", 0x801000B1, &gEfiStatusCodeDataTypeDebugGuid, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiagnosticLogReset();
    // The envelope is built even for cases without data, where a null pointer is passed in its
    // place.
    const Envelope envelope = MakeEnvelope(c.type != nullptr ? *c.type : kOtherGuid, 6);

    EXPECT_EQ(StatusCodeListenerReceive(EFI_DEBUG_CODE, c.value, c.type != nullptr ? &envelope : nullptr, 0, nullptr),
              EFI_SUCCESS);

    ASSERT_EQ(gDiagnosticLog.Count, c.kind != 0 ? 1u : 0u);
    if (c.kind != 0) {
      EXPECT_EQ(gDiagnosticLog.Entries[0].Kind, c.kind);
      EXPECT_EQ(gDiagnosticLog.Entries[0].Size, 6u);
      // Looks at two bytes more than the record's 6, to check that the rest of the entry is zero
      // and nothing behind the data was copied.
      EXPECT_EQ(std::vector<std::uint8_t>(gDiagnosticLog.Entries[0].Record, gDiagnosticLog.Entries[0].Record + 8),
                (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
    }
  }
}

TEST_F(StatusCodeListenerTest, ARecordLongerThanAnEntryKeepsItsFirstBytesAndItsFullSize) {
  const Envelope envelope = MakeEnvelope(gEfiStatusCodeDataTypeDebugGuid, 250);
  StatusCodeListenerReceive(EFI_DEBUG_CODE, 0x03050000, &envelope, 0, nullptr);

  ASSERT_EQ(gDiagnosticLog.Count, 1u);
  // Size tells the length of the original, so it can exceed what Record holds. A reader has to
  // limit itself to DIAGNOSTIC_LOG_MAXIMUM_RECORD bytes.
  EXPECT_EQ(gDiagnosticLog.Entries[0].Size, 250u);
  EXPECT_EQ(std::memcmp(gDiagnosticLog.Entries[0].Record, envelope.data, DIAGNOSTIC_LOG_MAXIMUM_RECORD), 0);
}

TEST_F(StatusCodeListenerTest, RecordsThatMeetAFullLogAreCountedAsDropped) {
  for (std::uint32_t index = 0; index < DIAGNOSTIC_LOG_MAXIMUM_ENTRIES + 2; index++) {
    // The first data byte is the record's index, which makes it possible to tell later which
    // records were kept.
    const Envelope envelope = MakeEnvelope(gEfiStatusCodeSpecificDataGuid, 4, static_cast<std::uint8_t>(index));
    StatusCodeListenerReceive(EFI_ERROR_CODE | EFI_ERROR_UNRECOVERED, 0x03050007, &envelope, 0, nullptr);
  }

  EXPECT_EQ(gDiagnosticLog.Count, DIAGNOSTIC_LOG_MAXIMUM_ENTRIES);
  EXPECT_EQ(gDiagnosticLog.Dropped, 2u);
  const DIAGNOSTIC_LOG_ENTRY& last = gDiagnosticLog.Entries[DIAGNOSTIC_LOG_MAXIMUM_ENTRIES - 1];
  // The last slot still holds the record that filled the log, so the two late ones were dropped
  // and did not replace older entries.
  EXPECT_EQ(last.Record[0], static_cast<std::uint8_t>(DIAGNOSTIC_LOG_MAXIMUM_ENTRIES - 1));

  DiagnosticLogReset();
  EXPECT_EQ(gDiagnosticLog.Count, 0u);
  // The reset clears the drop count along with the entries, so a later test does not inherit it.
  EXPECT_EQ(gDiagnosticLog.Dropped, 0u);
}

}  // namespace
}  // namespace vorel::test
