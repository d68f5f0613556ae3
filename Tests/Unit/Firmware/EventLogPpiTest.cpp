// The platform's event log on its own: what it keeps, in which order, and what it
// refuses without losing what it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Platform/Firmware/EventLogPpi.h"

namespace vorel::test {
namespace {

// The copy takes exactly Size bytes, so comparing it with the input checks the stored length and
// the contents in one step.
std::vector<std::uint8_t> EntryBytes(const EVENT_LOG_ENTRY& entry) {
  return {entry.Record, entry.Record + entry.Size};
}

class EventLogPpiTest : public ::testing::Test {
 protected:
  // gEventLog is global and outlives each test, so it is emptied before every test; otherwise the
  // exact counts below would depend on the order of the tests.
  EventLogPpiTest() { EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES); }
};

TEST_F(EventLogPpiTest, KeepsEachRecordWholeAndInOrder) {
  const std::vector<std::uint8_t> first = {0xBF, 0x01, 0x1C, 0x00, 0xB1, 0x00, 0x10, 0x80};
  // This record is exactly as long as an entry can hold, the upper edge of what is accepted.
  // RefusesWhatItCannotKeep tries one byte more.
  std::vector<std::uint8_t> second(EVENT_LOG_MAXIMUM_RECORD);
  for (std::size_t index = 0; index < second.size(); index++) {
    // The bytes run 1, 8, 15 and so on, modulo 256. As 7 is odd, the pattern repeats only after
    // 256 bytes, so a shifted or cut copy shows up.
    second[index] = static_cast<std::uint8_t>(index * 7 + 1);
  }

  EXPECT_EQ(EventLogKeepRecord(EVENT_LOG_RECORD_KIND_EVENT, first.size(), first.data()), EFI_SUCCESS);
  EXPECT_EQ(EventLogKeepRecord(EVENT_LOG_RECORD_KIND_EVENT, second.size(), second.data()), EFI_SUCCESS);

  ASSERT_EQ(gEventLog.Count, 2u);
  EXPECT_EQ(gEventLog.Calls, 2u);
  EXPECT_EQ(gEventLog.Refused, 0u);
  EXPECT_EQ(gEventLog.Entries[0].RecordKind, EVENT_LOG_RECORD_KIND_EVENT);
  EXPECT_EQ(EntryBytes(gEventLog.Entries[0]), first);
  EXPECT_EQ(EntryBytes(gEventLog.Entries[1]), second);
}

TEST_F(EventLogPpiTest, AFullLogRefusesAndKeepsWhatItHolds) {
  // A capacity of 2 fills the log after two records while the storage behind it still has a third
  // slot to inspect.
  EventLogReset(2);
  const std::uint8_t records[3][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
  EXPECT_EQ(EventLogKeepRecord(EVENT_LOG_RECORD_KIND_EVENT, 4, records[0]), EFI_SUCCESS);
  EXPECT_EQ(EventLogKeepRecord(EVENT_LOG_RECORD_KIND_EVENT, 4, records[1]), EFI_SUCCESS);
  EXPECT_EQ(EventLogKeepRecord(EVENT_LOG_RECORD_KIND_EVENT, 4, records[2]), EFI_OUT_OF_RESOURCES);

  ASSERT_EQ(gEventLog.Count, 2u);
  // Calls counts refused attempts too: 2 kept and 1 refused make 3.
  EXPECT_EQ(gEventLog.Calls, 3u);
  EXPECT_EQ(gEventLog.Refused, 1u);
  EXPECT_EQ(EntryBytes(gEventLog.Entries[0]), (std::vector<std::uint8_t>{1, 1, 1, 1}));
  EXPECT_EQ(EntryBytes(gEventLog.Entries[1]), (std::vector<std::uint8_t>{2, 2, 2, 2}));
  // The refused record must leave no trace in the slot after the last kept one.
  EXPECT_EQ(gEventLog.Entries[2].Size, 0u);
}

TEST_F(EventLogPpiTest, ACapacityAboveTheStorageIsTheStorage) {
  // A request beyond the fixed array is cut down to its size, so Capacity can serve as a bound for
  // indexing Entries.
  EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES + 1);
  EXPECT_EQ(gEventLog.Capacity, static_cast<std::uint32_t>(EVENT_LOG_MAXIMUM_ENTRIES));
}

TEST_F(EventLogPpiTest, RefusesWhatItCannotKeep) {
  const std::vector<std::uint8_t> oversized(EVENT_LOG_MAXIMUM_RECORD + 1, 0xAA);
  struct Case {
    const char* name;
    std::uint32_t kind;
    std::uint16_t size;
    const void* record;
    EFI_STATUS status;
  };
  const Case cases[] = {
      {"null record", EVENT_LOG_RECORD_KIND_EVENT, 4, nullptr, EFI_INVALID_PARAMETER},
      {"empty record", EVENT_LOG_RECORD_KIND_EVENT, 0, oversized.data(), EFI_INVALID_PARAMETER},
      {"larger than an event record", EVENT_LOG_RECORD_KIND_EVENT, static_cast<std::uint16_t>(oversized.size()),
       oversized.data(), EFI_INVALID_PARAMETER},
      {"another kind", EVENT_LOG_RECORD_KIND_EVENT + 1, 4, oversized.data(), EFI_UNSUPPORTED},
  };
  // The log is not reset between cases, so Calls and Refused climb together from 1 to 4 while
  // Count stays 0.
  std::uint32_t calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EventLogKeepRecord(c.kind, c.size, c.record), c.status);
    calls++;
    EXPECT_EQ(gEventLog.Count, 0u);
    EXPECT_EQ(gEventLog.Calls, calls);
    EXPECT_EQ(gEventLog.Refused, calls);
  }
}

}  // namespace
}  // namespace vorel::test
