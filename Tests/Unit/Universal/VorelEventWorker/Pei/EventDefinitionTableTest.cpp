/*
 * Checks the built event definition table and the lookup that searches it and raises the found
 * row's counter. The expected rows are written out apart from the module, laid out as raw bytes
 * and compared with the live table, so unused slots and unnamed bytes are covered too. Lookups
 * change that shared table, which is why the tests depend on the fixture's fresh boot for zero
 * counters. The limits of the scan are tried on separate heap tables.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "Tests/Support/FirmwareFixture.h"
#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"

namespace vorel::test {
namespace {

// The rows as the product defines them, written out independently of the module.
struct ExpectedRow {
  std::uint32_t value;
  std::uint8_t eventClass;
  std::uint8_t eventCode;
  std::uint8_t severity;
  std::uint16_t recordTag;
};

// A row's index here is its slot in the table; 0x801000B1, for instance, is slot 6. The values are
// not sorted, so the order has to be kept as it stands and a search cannot rely on it.
constexpr ExpectedRow kBuiltRows[] = {
    {0x801000C1, 0x0A, 0x01, 0x0F, 0x01BF}, {0x801000A0, 0x0A, 0x01, 0x0F, 0x01BF},
    {0x801000A1, 0x0A, 0x01, 0x0F, 0x01BF}, {0x801000A2, 0x0A, 0x01, 0x09, 0x01BF},
    {0x801000A3, 0x0A, 0x01, 0x09, 0x0187}, {0x801000A4, 0x0A, 0x02, 0x02, 0x0187},
    {0x801000B1, 0x08, 0x01, 0x0F, 0x01BF}, {0x801000B2, 0x08, 0x02, 0x0F, 0x01BF},
    {0x801000BB, 0x14, 0x01, 0x0F, 0x01BF}, {0x801000BC, 0x14, 0x02, 0x0F, 0x01BF},
    {0x801000BD, 0x14, 0x03, 0x0F, 0x01BF}, {0x801000BE, 0x14, 0x04, 0x0F, 0x01BF},
    {0x801000BF, 0x14, 0x05, 0x0F, 0x01BF}, {0x801000B3, 0x0D, 0x01, 0x0F, 0x01BF},
    {0x801000B4, 0x0D, 0x03, 0x0F, 0x01BF}, {0x801000B8, 0x0E, 0x04, 0x0F, 0x01BF},
    {0x801000BA, 0x0E, 0x06, 0x0F, 0x01BF}, {0x801000AF, 0x06, 0x02, 0x0F, 0x01BF},
    {0x801000AA, 0x03, 0x17, 0x0F, 0x01BF}, {0x801000B0, 0x06, 0x03, 0x0F, 0x01BF},
    {0x801000AD, 0x05, 0x03, 0x0F, 0x01BF}, {0x801000A9, 0x03, 0x12, 0x0F, 0x01BF},
    {0x801000A5, 0x0A, 0x03, 0x00, 0x01BF}, {0x801000A7, 0x0A, 0x04, 0x00, 0x01BF},
    {0x801000C0, 0x14, 0x06, 0x0F, 0x01BF}, {0x801000C7, 0x2A, 0x01, 0x09, 0x01BF},
    {0x801000C5, 0x2A, 0x02, 0x09, 0x01BF}, {0x801000C8, 0x2A, 0x04, 0x09, 0x01BF},
    {0x801000C9, 0x2A, 0x0B, 0x0F, 0x01BF}, {0x801000CA, 0x2A, 0x06, 0x0F, 0x01BF},
    {0x801000CC, 0x2A, 0x09, 0x0F, 0x01BF}, {0x801000C6, 0x2A, 0x0C, 0x0F, 0x01BF},
    {0x801000CD, 0x2A, 0x0D, 0x0F, 0x01BF},
};
// 200 slots of 244 bytes make the 48,800 bytes of the table.
constexpr std::size_t kRowBytes = 244;
constexpr std::size_t kSlots = 200;

// Writes the low width bytes, lowest first: 0x01BF with width 2 becomes BF 01. The caller makes
// sure that at + width stays inside the vector.
void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; i++) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The 48,800 bytes of the built table, laid out from the row format by hand.
std::vector<std::uint8_t> BuiltTableImage() {
  std::vector<std::uint8_t> bytes(kSlots * kRowBytes, 0);
  for (std::size_t slot = 0; slot < std::size(kBuiltRows); slot++) {
    const ExpectedRow& row = kBuiltRows[slot];
    const std::size_t at = slot * kRowBytes;
    PutLittleEndian(bytes, at + 0, row.value, 4);
    bytes[at + 4] = row.eventClass;
    bytes[at + 5] = row.eventCode;
    bytes[at + 6] = row.severity;
    // The tag sits at offset 12 because bytes 8 to 11 hold the occurrence counter. The counter
    // stays zero here, as it is before the first lookup.
    PutLittleEndian(bytes, at + 12, row.recordTag, 2);
  }
  return bytes;
}

// Copies the bytes, so a result taken before a lookup stays as a snapshot. The table must have the
// full 200 rows.
std::vector<std::uint8_t> TableBytes(const EVENT_DEFINITION* table) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(table);
  return {begin, begin + kSlots * kRowBytes};
}

// Each test starts on a freshly booted platform, so the counters are the image's.
using EventDefinitionTableTest = FirmwareTest;

TEST_F(EventDefinitionTableTest, TheBuiltTableHoldsThe33RowsInSlotOrderThenZeroSlots) {
  // A fatal check, since TableBytes would read past the end of a smaller table.
  ASSERT_EQ(sizeof(EventDefinitionTable), 48800u);
  EXPECT_EQ(TableBytes(EventDefinitionTable), BuiltTableImage());
}

TEST_F(EventDefinitionTableTest, EveryListedValueFindsItsOwnSlotAndCountsOnce) {
  // A value listed twice would show here: the later slot's lookup would return the earlier row.
  for (std::size_t slot = 0; slot < std::size(kBuiltRows); slot++) {
    SCOPED_TRACE(testing::Message() << "slot " << slot);
    EXPECT_EQ(FindEventDefinition(EventDefinitionTable, kBuiltRows[slot].value), &EventDefinitionTable[slot]);
    EXPECT_EQ(EventDefinitionTable[slot].OccurrenceCount, 1u);
  }
}

TEST_F(EventDefinitionTableTest, UnlistedValuesFindNoRowAndCountNothing) {
  // Value 0 matters because the unused slots hold it: a scan that compares before it checks for
  // the end would return slot 33, the first one after the 33 rows.
  const struct {
    const char* name;
    std::uint32_t value;
  } cases[] = {
      {"gap 0xA6", 0x801000A6},          {"gap 0xA8", 0x801000A8},   {"gap 0xAB", 0x801000AB},
      {"gap 0xAC", 0x801000AC},          {"gap 0xAE", 0x801000AE},   {"gap 0xB5", 0x801000B5},
      {"gap 0xB6", 0x801000B6},          {"gap 0xB7", 0x801000B7},   {"gap 0xB9", 0x801000B9},
      {"gap 0xC2", 0x801000C2},          {"gap 0xC3", 0x801000C3},   {"gap 0xC4", 0x801000C4},
      {"gap 0xCB", 0x801000CB},          {"past the last, 0xCE", 0x801000CE},
      {"debug message record", 0x03050000}, {"assertion record", 0x03050007},
      {"a listed operation in another subclass", 0x801100C1}, {"value 0, which ends the table", 0},
  };
  const auto before = TableBytes(EventDefinitionTable);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindEventDefinition(EventDefinitionTable, c.value), nullptr);
  }
  // Comparing the whole table also catches a counter raised in a row that was not returned.
  EXPECT_EQ(TableBytes(EventDefinitionTable), before);
}

TEST_F(EventDefinitionTableTest, EachHitRaisesOnlyItsOwnRowsCounter) {
  FindEventDefinition(EventDefinitionTable, 0x801000B1);
  EXPECT_EQ(EventDefinitionTable[6].OccurrenceCount, 1u);
  FindEventDefinition(EventDefinitionTable, 0x801000B1);
  EXPECT_EQ(EventDefinitionTable[6].OccurrenceCount, 2u);

  auto expected = BuiltTableImage();
  // The counter of slot 6 lies at 6 * 244 + 8 = 1472; apart from its value of 2 the table must be
  // as built.
  PutLittleEndian(expected, 6 * kRowBytes + 8, 2, 4);
  EXPECT_EQ(TableBytes(EventDefinitionTable), expected);
}

// A table of exactly 200 rows on the heap, so that a read past its end is caught
// under AddressSanitizer.
std::unique_ptr<EVENT_DEFINITION[]> FullTable() {
  auto table = std::make_unique<EVENT_DEFINITION[]>(kSlots);
  std::memset(table.get(), 0, kSlots * sizeof(EVENT_DEFINITION));
  for (std::size_t slot = 0; slot < kSlots; slot++) {
    // No slot has the value 0, so nothing but the slot count can end a scan of this table.
    table[slot].StatusCodeValue = 0x02000000 + static_cast<std::uint32_t>(slot);
  }
  return table;
}

TEST_F(EventDefinitionTableTest, AFullTableIsScannedToItsLastSlotAndNoFurther) {
  auto table = FullTable();
  EXPECT_EQ(FindEventDefinition(table.get(), 0x02000000 + 199), &table[199]);
  EXPECT_EQ(table[199].OccurrenceCount, 1u);
  // A miss in a table without a zero value: the scan must give up after slot 199, since slot 200
  // lies outside the allocation.
  EXPECT_EQ(FindEventDefinition(table.get(), 0x801000C1), nullptr);
}

TEST_F(EventDefinitionTableTest, TheFirstZeroValueEndsTheScan) {
  auto table = FullTable();
  // Slot 6 keeps its value but now lies behind the end, so it must be neither found nor counted.
  table[5].StatusCodeValue = 0;
  EXPECT_EQ(FindEventDefinition(table.get(), 0x02000000 + 4), &table[4]);
  EXPECT_EQ(FindEventDefinition(table.get(), 0x02000000 + 6), nullptr);
  EXPECT_EQ(table[6].OccurrenceCount, 0u);

  // A zero in the first slot makes the table empty.
  table[0].StatusCodeValue = 0;
  EXPECT_EQ(FindEventDefinition(table.get(), 0x02000000 + 1), nullptr);
}

}  // namespace
}  // namespace vorel::test
