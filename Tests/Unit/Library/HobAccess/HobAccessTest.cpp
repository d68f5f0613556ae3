/*
 * Tests the HOB helpers in two ways: by walking lists laid out by hand, whose types, lengths and
 * alignment can be chosen freely, and by creating HOBs through the test firmware's PEI services.
 * Members of the services table are swapped for functions that record a request, fail while
 * storing an address, or hand out a prepared list. Recorded assertions return, so the tests also
 * check the null results and that memory stayed untouched. The offsets rest on an 8-byte header,
 * with a GUID HOB's name at 8 and its data at 24.
 */
#include "Library/HobAccess.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Library/DiagnosticRecordsLib.h"
#include "Platform/Firmware/HobListService.h"
#include "Tests/Support/FirmwareFixture.h"

namespace vorel::test {
namespace {

constexpr EFI_GUID kName = {0x6D3A1C50, 0x2B7E, 0x4F19, {0x91, 0xA4, 0x3C, 0x5E, 0x7F, 0x80, 0x12, 0x34}};

// Works on its own copy. kName ends in 0x34, so 0x35 gives a name that differs in the last byte
// alone and catches a comparison that stops early.
EFI_GUID WithLastByte(EFI_GUID guid, std::uint8_t last) {
  guid.Data4[7] = last;
  return guid;
}

// A HOB list laid out by hand, 8-byte aligned, for walks that need a given shape.
class HandBuiltList {
 public:
  // Appends a HOB of `type` and `length`; with a name, the name sits at offset 8.
  std::size_t Add(std::uint16_t type, std::uint16_t length, std::optional<EFI_GUID> name = std::nullopt) {
    // HOBs are handed back as offsets, because the vector may move while it grows and End copies
    // the bytes elsewhere.
    const std::size_t offset = bytes_.size();
    // The body is filled with 0x5A, so a walk that lands inside it reads a type of 0x5A5A and not
    // a believable zero.
    bytes_.resize(offset + length, 0x5A);
    const EFI_HOB_GENERIC_HEADER header{type, length, 0};
    std::memcpy(&bytes_[offset], &header, sizeof(header));
    if (name) {
      // A named HOB needs a length of at least 24, or the name would run past its end.
      std::memcpy(&bytes_[offset + 8], &*name, sizeof(EFI_GUID));
    }
    return offset;
  }

  // Ends the list and copies it into storage of exactly its size, so that under
  // AddressSanitizer a walk past the end marker is caught.
  void End() {
    Add(EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(EFI_HOB_GENERIC_HEADER));
    // Counted in 64-bit words, which also gives the alignment. The lengths passed to Add must
    // therefore be multiples of 8.
    storage_ = std::make_unique<std::uint64_t[]>(bytes_.size() / 8);
    std::memcpy(storage_.get(), bytes_.data(), bytes_.size());
  }

  // Valid after End; until then there is no storage to point into.
  const void* At(std::size_t offset) const { return reinterpret_cast<const std::uint8_t*>(storage_.get()) + offset; }
  const void* Start() const { return At(0); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<std::uint64_t[]> storage_;
};

// A CreateHob member that keeps each request before the Foundation serves it.
struct HobRequest {
  std::uint16_t type;
  // The length as the caller asked for it, before the Foundation rounds it up.
  std::uint16_t length;
  bool operator==(const HobRequest&) const = default;
};
// Global because a services member is a plain function with no place for test state. The fixture
// empties it.
std::vector<HobRequest> hobRequests;

EFI_STATUS EFIAPI RecordThenCreateHob(const EFI_PEI_SERVICES** services, UINT16 type, UINT16 length, VOID** hob) {
  hobRequests.push_back({type, length});
  // The request is still served, so the tests can inspect the HOB that results.
  return FoundationCreateHob(services, type, length, hob);
}

// A member that fails yet stores an address, as a careless Foundation might.
std::uint8_t strayHob[64];
// The address is that of a real buffer, so a caller that wrongly used it would leave traces there
// for a test to find.
EFI_STATUS EFIAPI FailButStoreCreateHob(const EFI_PEI_SERVICES**, UINT16, UINT16, VOID** hob) {
  *hob = strayHob;
  return EFI_OUT_OF_RESOURCES;
}

std::uint8_t strayList[16];
// Gives a non-null list together with an error, so the caller has to judge by the status and not
// by the pointer.
EFI_STATUS EFIAPI FailButStoreGetHobList(const EFI_PEI_SERVICES**, VOID** hobList) {
  *hobList = strayList;
  return EFI_DEVICE_ERROR;
}

// Set by the test that installs the function below. It points into that test's own list and is
// good while that list lives.
const void* endMarkerOnlyList = nullptr;
EFI_STATUS EFIAPI GiveEndMarkerOnlyList(const EFI_PEI_SERVICES**, VOID** hobList) {
  *hobList = const_cast<void*>(endMarkerOnlyList);
  return EFI_SUCCESS;
}

// Takes a copy, so a snapshot keeps its bytes when the memory changes later.
std::vector<std::uint8_t> Bytes(const void* at, std::size_t length) {
  const auto* begin = static_cast<const std::uint8_t*>(at);
  return {begin, begin + length};
}

// Covers the unused part as well, so comparing two snapshots also reveals a write behind the end
// of the list.
std::vector<std::uint8_t> WholeHobBuffer() { return Bytes(HobListServiceStart(), PEI_FOUNDATION_HOB_BUFFER_SIZE); }

class HobAccessTest : public FirmwareTest {
 protected:
  HobAccessTest() {
    hobRequests.clear();
    // Requests are recorded in the tests of this fixture unless a test puts another member in
    // place.
    firmware.Services().CreateHob = RecordThenCreateHob;
  }
};

// --- the list start and a new HOB ---------------------------------------------

TEST_F(HobAccessTest, TheListStartIsTheFoundationsFirstHob) {
  EXPECT_EQ(GetHobListStart(), HobListServiceStart());
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(HobAccessTest, AFailingGetHobListRaisesTheStatusPairThenTheListAssertionAndGivesNull) {
  firmware.Services().GetHobList = FailButStoreGetHobList;
  // The member did store an address, yet null must come back.
  EXPECT_EQ(GetHobListStart(), nullptr);

  const auto& events = RecordedDiagnostics::Events();
  // One message and two assertions: the status macro raises the first two events, the check of the
  // list the third.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].message.level, DEBUG_ERROR);
  EXPECT_EQ(events[0].message.format, "\nASSERT_EFI_ERROR (Status = %r)\n");
  EXPECT_EQ(events[0].message.words, std::vector<std::uint32_t>{EFI_DEVICE_ERROR});
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(),
            (std::vector<std::string>{"!EFI_ERROR (Status)", "HobList != ((void *) 0)"}));
}

TEST_F(HobAccessTest, NewHobReturnsTheHobTheFoundationAppended) {
  auto* hob = static_cast<EFI_HOB_GENERIC_HEADER*>(NewHob(0x0003, 20));
  ASSERT_NE(hob, nullptr);
  EXPECT_EQ(hob, firmware.Hobs().back());
  EXPECT_EQ(hob->HobType, 0x0003);
  // The 20 bytes asked for were rounded up to a multiple of 8. The recorded request still says 20,
  // so the rounding is the Foundation's work and not NewHob's.
  EXPECT_EQ(hob->HobLength, 24);
  EXPECT_EQ(hobRequests, (std::vector<HobRequest>{{0x0003, 20}}));
}

TEST_F(HobAccessTest, AFailedCreateHobGivesNullWhateverTheMemberStored) {
  firmware.Services().CreateHob = FailButStoreCreateHob;
  // The member stored the address of strayHob, so this null comes from the status.
  EXPECT_EQ(NewHob(EFI_HOB_TYPE_GUID_EXTENSION, 32), nullptr);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), std::vector<std::string>{"Hob != ((void *) 0)"});
}

// --- walks over a list of a given shape ---------------------------------------

TEST_F(HobAccessTest, FindNextHobOfTypeStopsAtTheFirstHobOfTheTypeAndNeverReturnsTheEndMarker) {
  HandBuiltList list;
  const std::size_t handoff = list.Add(0x0001, 56);
  const std::size_t memory = list.Add(0x0003, 48);
  const std::size_t guid = list.Add(EFI_HOB_TYPE_GUID_EXTENSION, 32, kName);
  const std::size_t memoryAgain = list.Add(0x0003, 48);
  list.End();

  // The search includes the HOB it starts on. The four HOBs lie at offsets 0, 56, 104 and 136:
  // looking for type 3 from 0 stops at 56, from 104 it reaches 136, and from 136 it stays there.
  const struct {
    const char* name;
    std::uint16_t type;
    std::size_t from;
    std::optional<std::size_t> found;
  } cases[] = {
      {"the first HOB itself", 0x0001, handoff, handoff},
      {"a later HOB", EFI_HOB_TYPE_GUID_EXTENSION, handoff, guid},
      {"the first of two", 0x0003, handoff, memory},
      {"the second when starting past the first", 0x0003, guid, memoryAgain},
      {"starting on a HOB of the type", 0x0003, memoryAgain, memoryAgain},
      {"a type the list does not hold", 0x0006, handoff, std::nullopt},
      {"nothing of the type after the start", 0x0001, memory, std::nullopt},
      {"the end marker's own type", EFI_HOB_TYPE_END_OF_HOB_LIST, handoff, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const void* expected = c.found ? list.At(*c.found) : nullptr;
    EXPECT_EQ(FindNextHobOfType(c.type, list.At(c.from)), expected);
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(HobAccessTest, AWalkFromNothingRaisesItsAssertionAndGivesNull) {
  EXPECT_EQ(FindNextHobOfType(0x0003, nullptr), nullptr);
  EXPECT_EQ(FindNextGuidHob(&kName, nullptr), nullptr);
  // Both walks raise the same text, once each.
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), std::vector<std::string>(2, "HobStart != ((void *) 0)"));
}

TEST_F(HobAccessTest, FindNextGuidHobComparesOnlyGuidHobsAndTheWholeName) {
  HandBuiltList list;
  list.Add(0x0003, 48, kName);  // another type carrying the name at offset 8
  const std::size_t nearMiss = list.Add(EFI_HOB_TYPE_GUID_EXTENSION, 24, WithLastByte(kName, 0x35));
  const std::size_t first = list.Add(EFI_HOB_TYPE_GUID_EXTENSION, 32, kName);
  const std::size_t second = list.Add(EFI_HOB_TYPE_GUID_EXTENSION, 40, kName);
  list.End();

  const EFI_GUID nearName = WithLastByte(kName, 0x35);
  const EFI_GUID unlisted = WithLastByte(kName, 0x36);
  // To go on after a match, the caller steps over it by its length, since a search started on the
  // match would return it again. Here the first match is at 72, and 72 + 32 = 104 is the second.
  const struct {
    const char* name;
    const EFI_GUID* guid;
    std::size_t from;
    std::optional<std::size_t> found;
  } cases[] = {
      {"the first of two with the name, past the other type and the near miss", &kName, 0, first},
      {"the second, when starting past the first", &kName, first + 32, second},
      {"the name that differs in its last byte", &nearName, 0, nearMiss},
      {"a name no GUID HOB carries", &unlisted, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const void* expected = c.found ? list.At(*c.found) : nullptr;
    EXPECT_EQ(FindNextGuidHob(c.guid, list.At(c.from)), expected);
  }
}

// Bytes of a HOB list exactly as given, at `offset` bytes into its storage.
class RawList {
 public:
  // The offset shifts the whole list inside its storage; 1 puts the first header at an odd
  // address.
  explicit RawList(std::size_t offset) : offset_(offset) {}

  // The length is what the header claims, the extent what the HOB really occupies, so a HOB can
  // claim 0 and still take up 8 bytes. Header bytes after the length keep the 0x5A fill.
  std::size_t Add(std::uint16_t type, std::uint16_t length, std::size_t extent, std::optional<EFI_GUID> name = std::nullopt) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + extent, 0x5A);
    std::memcpy(&bytes_[at], &type, sizeof(type));
    std::memcpy(&bytes_[at + 2], &length, sizeof(length));
    if (name) {
      std::memcpy(&bytes_[at + 8], &*name, sizeof(EFI_GUID));
    }
    return at;
  }

  void End() {
    Add(EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(EFI_HOB_GENERIC_HEADER), sizeof(EFI_HOB_GENERIC_HEADER));
    // The padding in front is what moves the list; At adds the same offset back.
    storage_.assign(offset_, 0);
    storage_.insert(storage_.end(), bytes_.begin(), bytes_.end());
  }

  const void* At(std::size_t at) const { return storage_.data() + offset_ + at; }

 private:
  std::size_t offset_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> storage_;
};

// A HOB of length 0 would hold a walk at itself: the walk ends there as at the
// end marker, after the HOB itself has been looked at.
TEST_F(HobAccessTest, AHobOfLengthZeroEndsTheWalkAfterItHasBeenLookedAt) {
  RawList list(0);
  const std::size_t empty = list.Add(0x0003, 0, 8);
  list.Add(EFI_HOB_TYPE_GUID_EXTENSION, 32, 32, kName);
  list.End();
  EXPECT_EQ(FindNextHobOfType(0x0003, list.At(0)), list.At(empty));
  // The GUID HOB does lie 8 bytes further on, so null proves that the walk ended and did not step
  // over the header.
  EXPECT_EQ(FindNextHobOfType(EFI_HOB_TYPE_GUID_EXTENSION, list.At(0)), nullptr);
  EXPECT_EQ(FindNextGuidHob(&kName, list.At(0)), nullptr);

  RawList guids(0);
  const EFI_GUID nearName = WithLastByte(kName, 0x35);
  const std::size_t emptyGuid = guids.Add(EFI_HOB_TYPE_GUID_EXTENSION, 0, 24, nearName);
  guids.Add(EFI_HOB_TYPE_GUID_EXTENSION, 32, 32, kName);
  guids.End();
  // The name is compared before the length is looked at, so a HOB of length 0 can itself be the
  // match.
  EXPECT_EQ(FindNextGuidHob(&nearName, guids.At(0)), guids.At(emptyGuid));
  EXPECT_EQ(FindNextGuidHob(&kName, guids.At(0)), nullptr);
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

// Lengths that are no multiple of 8, from an odd start: the walk reads each
// header where it lies.
TEST_F(HobAccessTest, TheWalksReadHeadersAtAnyAlignment) {
  // The headers lie at storage bytes 1, 14 and 49, none of them a multiple of 4.
  RawList list(1);
  list.Add(0x0003, 13, 13);
  const std::size_t named = list.Add(EFI_HOB_TYPE_GUID_EXTENSION, 35, 35, kName);
  list.End();
  EXPECT_EQ(FindNextHobOfType(EFI_HOB_TYPE_GUID_EXTENSION, list.At(0)), list.At(named));
  EXPECT_EQ(FindNextGuidHob(&kName, list.At(0)), list.At(named));
  // Has to pass both HOBs and recognise the unaligned end marker.
  EXPECT_EQ(FindNextHobOfType(0x0006, list.At(0)), nullptr);
}

TEST_F(HobAccessTest, FindGuidHobInAListOfOnlyTheEndMarkerFindsNothing) {
  HandBuiltList list;
  list.End();
  endMarkerOnlyList = list.Start();
  firmware.Services().GetHobList = GiveEndMarkerOnlyList;

  EXPECT_EQ(FindGuidHob(&kName), nullptr);
  // An empty list is a normal result and raises no assertion.
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(HobAccessTest, FindGuidHobWithoutAListStartGivesNullWithoutWalking) {
  firmware.Configuration().GetHobListStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(FindGuidHob(&kName), nullptr);
  // The assertion about HobStart is absent, which shows that no walk was begun from the null
  // start.
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(),
            (std::vector<std::string>{"!EFI_ERROR (Status)", "HobList != ((void *) 0)"}));
  ASSERT_EQ(RecordedDiagnostics::Messages().size(), 1u);
  EXPECT_EQ(RecordedDiagnostics::Messages()[0].format, "\nASSERT_EFI_ERROR (Status = %r)\n");
  EXPECT_EQ(RecordedDiagnostics::Messages()[0].words, std::vector<std::uint32_t>{EFI_DEVICE_ERROR});
}

// --- GUID HOBs made through the Foundation -------------------------------------

TEST_F(HobAccessTest, AnEightByteDataHobIsTypeFourLength32WithTheNameAt8AndTheDataAt24) {
  const std::uint8_t data[8] = {0x00, 0x94, 0x35, 0x77, 0x00, 0x00, 0x00, 0x00};
  void* area = AddGuidDataHob(&kName, data, sizeof(data));

  // One HOB is in the list already when the test starts; the new one is the second.
  ASSERT_EQ(firmware.Hobs().size(), 2u);
  const EFI_HOB_GENERIC_HEADER* hob = firmware.Hobs().back();
  // The caller gets the data area, not the HOB: 8 bytes of header and 16 of name lie before it.
  EXPECT_EQ(area, reinterpret_cast<const std::uint8_t*>(hob) + 24);
  EXPECT_EQ(hobRequests, (std::vector<HobRequest>{{EFI_HOB_TYPE_GUID_EXTENSION, 32}}));
  EXPECT_EQ(Bytes(hob, 32), (std::vector<std::uint8_t>{
                                0x04, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00,  // type 4, length 32
                                0x50, 0x1C, 0x3A, 0x6D, 0x7E, 0x2B, 0x19, 0x4F,  // name
                                0x91, 0xA4, 0x3C, 0x5E, 0x7F, 0x80, 0x12, 0x34,  //
                                0x00, 0x94, 0x35, 0x77, 0x00, 0x00, 0x00, 0x00,  // data
                            }));
  EXPECT_EQ(FindGuidHob(&kName), hob);
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(HobAccessTest, NoDataAndLengthZeroMakeA24ByteHobOfTheNameAlone) {
  void* area = AddGuidDataHob(&kName, nullptr, 0);

  const EFI_HOB_GENERIC_HEADER* hob = firmware.Hobs().back();
  EXPECT_EQ(hob->HobType, EFI_HOB_TYPE_GUID_EXTENSION);
  EXPECT_EQ(hob->HobLength, 24);
  EXPECT_EQ(area, reinterpret_cast<const std::uint8_t*>(hob) + 24);
  // With no data, the returned address is already the end of the list: it is not null, but there
  // is nothing behind it to write to.
  EXPECT_EQ(area, firmware.EndOfHobList());
  EXPECT_EQ(hobRequests, (std::vector<HobRequest>{{EFI_HOB_TYPE_GUID_EXTENSION, 24}}));
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(HobAccessTest, TheFirstOfTwoHobsWithTheSameNameIsFound) {
  const std::uint32_t one = 1;
  const std::uint32_t two = 2;
  auto* first = static_cast<std::uint8_t*>(AddGuidDataHob(&kName, &one, sizeof(one)));
  AddGuidDataHob(&kName, &two, sizeof(two));
  ASSERT_NE(first, nullptr);
  // The call returned the data area, so the HOB itself begins 24 bytes earlier.
  EXPECT_EQ(FindGuidHob(&kName), first - 24);
}

TEST_F(HobAccessTest, CreateGuidHobPassesTheLengthUpToTheLimitAndRefusesBeyondIt) {
  // The limit is 0xFFF8 - 24 = 0xFFE0, as 0xFFF8 is the largest multiple of 8 that fits the 16-bit
  // length. The check has to come before the addition: 0x10000 + 24 cut to 16 bits would ask for
  // 24 bytes, and 0xFFFFFFFF + 24 wraps to 23.
  const struct {
    const char* name;
    std::uint32_t dataLength;
    bool created;
  } cases[] = {
      {"no data", 0, true},
      {"one byte", 1, true},
      {"the largest data area", 0xFFE0, true},
      {"one byte over", 0xFFE1, false},
      {"a length that no longer fits 16 bits", 0x10000, false},
      {"a length that wraps when the header is added", 0xFFFFFFFF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a fresh HOB list, as the largest case takes almost 64 KiB. The recorder is put
    // in place again afterwards.
    firmware.Reboot();
    firmware.Services().CreateHob = RecordThenCreateHob;
    hobRequests.clear();
    RecordedDiagnostics::Clear();
    const auto before = WholeHobBuffer();

    void* area = CreateGuidHob(&kName, c.dataLength);

    if (c.created) {
      const auto length = static_cast<std::uint16_t>(c.dataLength + 24);
      EXPECT_EQ(hobRequests, (std::vector<HobRequest>{{EFI_HOB_TYPE_GUID_EXTENSION, length}}));
      ASSERT_NE(area, nullptr);
      // The name fills the 16 bytes right before the data area.
      EXPECT_EQ(Bytes(static_cast<std::uint8_t*>(area) - 16, 16), Bytes(&kName, 16));
      // The data area is left as the Foundation handed it over.
      const auto data = Bytes(area, c.dataLength);
      EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == PEI_FOUNDATION_FREE_HOB_FILL; }));
      EXPECT_TRUE(RecordedDiagnostics::Events().empty());
    } else {
      EXPECT_EQ(area, nullptr);
      EXPECT_TRUE(hobRequests.empty());
      // A refused length leaves the whole buffer as it was, and the service was not even asked.
      EXPECT_EQ(WholeHobBuffer(), before);
      EXPECT_EQ(RecordedDiagnostics::AssertionTexts(),
                std::vector<std::string>{"DataLength <= (0xFFF8 - sizeof (EFI_HOB_GUID_TYPE))"});
    }
  }
}

TEST_F(HobAccessTest, ANullNameOrMissingDataIsAssertedAndNothingIsCreated) {
  const std::uint8_t data[4] = {1, 2, 3, 4};
  const auto before = WholeHobBuffer();

  EXPECT_EQ(CreateGuidHob(nullptr, sizeof(data)), nullptr);
  EXPECT_EQ(AddGuidDataHob(nullptr, data, sizeof(data)), nullptr);
  // Null data is refused because a length comes with it; with length 0 it is allowed and makes a
  // HOB of the name alone.
  EXPECT_EQ(AddGuidDataHob(&kName, nullptr, sizeof(data)), nullptr);

  EXPECT_TRUE(hobRequests.empty());
  EXPECT_EQ(WholeHobBuffer(), before);
  // The texts stand in the order of the three calls, one for each.
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(),
            (std::vector<std::string>{"Guid != ((void *) 0)", "Guid != ((void *) 0)",
                                      "Data != ((void *) 0) || DataLength == 0"}));
}

TEST_F(HobAccessTest, AFailingCreateHobGivesNullAfterTheHobAssertionAndCopiesNothing) {
  const std::uint8_t data[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF};

  // First failure: the firmware's own service refuses, and its buffer must not change.
  firmware.Configuration().CreateHobStatus = EFI_OUT_OF_RESOURCES;
  const auto before = WholeHobBuffer();
  EXPECT_EQ(AddGuidDataHob(&kName, data, sizeof(data)), nullptr);
  EXPECT_EQ(WholeHobBuffer(), before);

  firmware.Services().CreateHob = FailButStoreCreateHob;
  // Second failure: the member hands out strayHob with an error. Zeroed here, it must still be
  // zero afterwards, as a copied name or the data bytes would show.
  std::memset(strayHob, 0, sizeof(strayHob));
  EXPECT_EQ(AddGuidDataHob(&kName, data, sizeof(data)), nullptr);
  EXPECT_EQ(Bytes(strayHob, sizeof(strayHob)), std::vector<std::uint8_t>(sizeof(strayHob), 0));

  // One text per failed call: the data copy is skipped without a complaint of its own.
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), std::vector<std::string>(2, "Hob != ((void *) 0)"));
}

}  // namespace
}  // namespace vorel::test
