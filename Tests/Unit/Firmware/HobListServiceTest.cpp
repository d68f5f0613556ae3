/*
 * Checks the HOB list through the services table as a caller would use it: where a new HOB goes,
 * how its length is rounded, and what stays unchanged when a request is refused. The list is one
 * contiguous buffer that starts with the hand-off HOB and ends with an 8-byte end marker; creating
 * a HOB overwrites the marker and writes a new one behind it. The hand-off HOB repeats the end
 * position, so both have to move together. Changes to the list capacity take effect at a reboot,
 * whereas configured fault statuses act on the next call.
 */
#include "Platform/Firmware/HobListService.h"

#include <cstring>
#include <vector>

#include "Tests/Support/FirmwareFixture.h"

namespace vorel::test {
namespace {

std::vector<std::uint8_t> Bytes(const void* at, std::size_t length) {
  const auto* begin = static_cast<const std::uint8_t*>(at);
  return {begin, begin + length};
}

// Snapshots the entire buffer, so a comparison also catches stray writes behind the end marker.
std::vector<std::uint8_t> WholeBuffer() { return Bytes(HobListServiceStart(), PEI_FOUNDATION_HOB_BUFFER_SIZE); }

std::uintptr_t Address(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

class HobListServiceTest : public FirmwareTest {
 protected:
  // Calls through the table, so the tests also cover that the member is wired to the right
  // function.
  EFI_STATUS Create(std::uint16_t type, std::uint16_t length, VOID** hob) {
    return firmware.Services().CreateHob(firmware.ServicesPointer(), type, length, hob);
  }
  EFI_STATUS GetList(VOID** list) { return firmware.Services().GetHobList(firmware.ServicesPointer(), list); }
};

TEST_F(HobListServiceTest, AFreshListIsTheHandoffHobThenTheEndMarker) {
  VOID* list = nullptr;
  ASSERT_EQ(GetList(&list), EFI_SUCCESS);
  ASSERT_EQ(list, HobListServiceStart());
  const std::uintptr_t bottom = Address(list);
  const std::uintptr_t top = bottom + PEI_FOUNDATION_HOB_BUFFER_SIZE;
  // The end marker follows the 56-byte hand-off HOB: an 8-byte header, two 4-byte fields and five
  // 8-byte addresses.
  const std::uintptr_t end = bottom + 56;

  FOUNDATION_HANDOFF_HOB expected{};
  expected.Header = {0x0001, 56, 0};
  expected.Version = 0x0009;
  expected.BootMode = 0;
  expected.EfiMemoryTop = top;
  expected.EfiMemoryBottom = bottom;
  expected.EfiFreeMemoryTop = top;
  // Free memory begins behind the 8-byte end marker, not at it, so here it is bottom + 64.
  expected.EfiFreeMemoryBottom = end + 8;
  expected.EfiEndOfHobList = end;
  const EFI_HOB_GENERIC_HEADER endMarker{0xFFFF, 8, 0};

  // The comparison is bytewise, so reserved fields must be zero as well.
  EXPECT_EQ(Bytes(list, 56), Bytes(&expected, 56));
  EXPECT_EQ(Bytes(reinterpret_cast<const void*>(end), 8), Bytes(&endMarker, 8));
  EXPECT_EQ(firmware.Hobs().size(), 1u);
}

TEST_F(HobListServiceTest, CreateHobAppendsAtTheEndMarkerWithTheLengthRoundedUpToEight) {
  // The expected length is the next multiple of 8: 9 becomes 16, 0x0101 becomes 0x0108, and 0xFFF8
  // is the largest multiple that a 16-bit length can hold.
  const struct {
    const char* name;
    std::uint16_t length;
    std::uint16_t rounded;
  } cases[] = {
      {"the header alone", 8, 8},    {"one byte over the header", 9, 16}, {"seven over", 15, 16},
      {"a multiple of 8", 32, 32},   {"a GUID HOB of 8 data bytes", 32, 32}, {"odd", 0x0101, 0x0108},
      {"just under the largest", 0xFFF1, 0xFFF8}, {"the largest", 0xFFF8, 0xFFF8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A reboot per case gives each one an empty list, so the lengths, two of them near 64 KiB, do
    // not add up in the buffer.
    ASSERT_EQ(firmware.Reboot(), EFI_SUCCESS);
    const EFI_HOB_GENERIC_HEADER* oldEnd = firmware.EndOfHobList();

    VOID* hob = nullptr;
    ASSERT_EQ(Create(0x0003, c.length, &hob), EFI_SUCCESS);

    // The new HOB takes the very place of the old end marker; a gap would break the walk from
    // header to header.
    EXPECT_EQ(hob, oldEnd);
    // The header stores the rounded length, since a reader adds it to the HOB's address to find
    // the next one.
    const EFI_HOB_GENERIC_HEADER header{0x0003, c.rounded, 0};
    EXPECT_EQ(Bytes(hob, 8), Bytes(&header, 8));
    const auto* newEnd = static_cast<const std::uint8_t*>(hob) + c.rounded;
    EXPECT_EQ(firmware.EndOfHobList(), reinterpret_cast<const EFI_HOB_GENERIC_HEADER*>(newEnd));
    EXPECT_EQ(firmware.EndOfHobList()->HobType, 0xFFFF);
    const auto* handoff = static_cast<const FOUNDATION_HANDOFF_HOB*>(HobListServiceStart());
    // The hand-off HOB's own record of the end must follow the marker, and the free memory starts
    // 8 bytes after it.
    EXPECT_EQ(handoff->EfiEndOfHobList, Address(newEnd));
    EXPECT_EQ(handoff->EfiFreeMemoryBottom, Address(newEnd) + 8);
  }
}

TEST_F(HobListServiceTest, HobsFollowOneAnotherInCreationOrder) {
  VOID* first = nullptr;
  VOID* second = nullptr;
  ASSERT_EQ(Create(0x0004, 32, &first), EFI_SUCCESS);
  // A length of 20 is stored as 24, so the walk reaches the end marker only if it steps by rounded
  // lengths.
  ASSERT_EQ(Create(0x0006, 20, &second), EFI_SUCCESS);
  EXPECT_EQ(firmware.Hobs(), (std::vector<const EFI_HOB_GENERIC_HEADER*>{
                                 static_cast<const EFI_HOB_GENERIC_HEADER*>(HobListServiceStart()),
                                 static_cast<const EFI_HOB_GENERIC_HEADER*>(first),
                                 static_cast<const EFI_HOB_GENERIC_HEADER*>(second)}));
}

TEST_F(HobListServiceTest, LengthsWithoutAValidRoundedHobAreRefusedAndTheListKept) {
  // 0xFFF9 would round up to 0x10000, which no longer fits in 16 bits and would wrap to 0; lengths
  // below 8 cannot hold the header.
  const struct {
    const char* name;
    std::uint16_t length;
  } cases[] = {
      {"zero", 0}, {"shorter than the header", 7}, {"rounds past 0xFFF8", 0xFFF9}, {"the largest 16-bit length", 0xFFFF},
  };
  const auto before = WholeBuffer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VOID* hob = nullptr;
    EXPECT_EQ(Create(0x0003, c.length, &hob), EFI_INVALID_PARAMETER);
    EXPECT_EQ(hob, nullptr);
  }
  // The length is valid here, so the missing result pointer alone causes the refusal.
  EXPECT_EQ(Create(0x0003, 16, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(WholeBuffer(), before);
}

TEST_F(HobListServiceTest, AHobThatDoesNotFitWithTheEndMarkerIsRefusedAndTheListKept) {
  // Room for the hand-off HOB, one 32-byte HOB and the end marker, exactly.
  firmware.Configuration().HobListCapacity = 56 + 32 + 8;
  ASSERT_EQ(firmware.Reboot(), EFI_SUCCESS);

  VOID* hob = nullptr;
  // 25 rounds up to 32 and uses the room to the last byte. After that even a HOB of 8 bytes, a
  // bare header, is refused.
  ASSERT_EQ(Create(0x0004, 25, &hob), EFI_SUCCESS);
  const auto before = WholeBuffer();
  VOID* refused = nullptr;
  EXPECT_EQ(Create(0x0004, 8, &refused), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(WholeBuffer(), before);
  EXPECT_EQ(firmware.Hobs().size(), 2u);
}

TEST_F(HobListServiceTest, ConfiguredFaultsAnswerTheirStatusAndStoreNothing) {
  const auto before = WholeBuffer();
  // A recognisable non-null value shows that a failing call does not write to the result at all;
  // starting from null would hide a null being stored.
  VOID* const untouched = reinterpret_cast<VOID*>(0x5A5A5A5A);

  firmware.Configuration().CreateHobStatus = EFI_DEVICE_ERROR;
  VOID* hob = untouched;
  EXPECT_EQ(Create(0x0004, 32, &hob), EFI_DEVICE_ERROR);
  EXPECT_EQ(hob, untouched);
  EXPECT_EQ(WholeBuffer(), before);

  firmware.Configuration().GetHobListStatus = EFI_NOT_AVAILABLE_YET;
  VOID* list = untouched;
  EXPECT_EQ(GetList(&list), EFI_NOT_AVAILABLE_YET);
  EXPECT_EQ(list, untouched);

  // Clearing the faults is enough to make both services work again, without a reboot.
  firmware.Configuration().CreateHobStatus = EFI_SUCCESS;
  firmware.Configuration().GetHobListStatus = EFI_SUCCESS;
  EXPECT_EQ(Create(0x0004, 32, &hob), EFI_SUCCESS);
  EXPECT_EQ(GetList(&list), EFI_SUCCESS);
}

TEST_F(HobListServiceTest, ACapacityTooSmallForTheHandoffHobAndTheEndMarkerLeavesNoList) {
  // The minimum is 56 + 8 = 64 bytes, and this is one less. The reboot fails, and both services
  // then answer that they are not available yet.
  firmware.Configuration().HobListCapacity = 56 + 7;
  EXPECT_EQ(firmware.Reboot(), EFI_INVALID_PARAMETER);
  VOID* list = nullptr;
  EXPECT_EQ(GetList(&list), EFI_NOT_AVAILABLE_YET);
  EXPECT_EQ(Create(0x0004, 32, &list), EFI_NOT_AVAILABLE_YET);
  EXPECT_EQ(list, nullptr);
}

}  // namespace
}  // namespace vorel::test
