/*
 * Checks how the library finds the PEI services pointer, in the word just below the IDT base, and
 * how its wrappers call through it. Tests move the IDT register to a table of their own, or
 * replace members of the foundation's services table with recording functions. The recorders
 * append to a shared list that the fixture empties before each test. A missing pointer is checked
 * through the assertion texts and the returned status.
 */
#include "Library/ServicesTableLocator.h"

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Firmware/PeiFoundation.h"
#include "Tests/Support/FirmwareFixture.h"

namespace vorel::test {
namespace {

// A second place for the services pointer: an IDT of its own with the word below
// it, so a test can move the pointer the module has to find.
struct SecondIdt {
  // The order matters: the pointer's address sits at offset 4 and the gates at offset 8, so it
  // lies exactly 4 bytes below the published base. The unused word fills the gap that the gates'
  // alignment would leave.
  alignas(8) struct {
    std::uint32_t unused = 0;
    std::uint32_t servicesPointerAddress = 0;
    std::uint64_t gates[4] = {};
  } area;

  // Stores addresses in 32 bits, so the objects must lie below 4 GiB. The IDT register then refers
  // to this object, which has to outlive the calls that use it.
  void Publish(hostcpu::HostProcessor& cpu, const EFI_PEI_SERVICES** servicesPointer) {
    area.servicesPointerAddress = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(servicesPointer));
    cpu.idtr.Base = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(area.gates));
    // The limit is the offset of the last byte: four gates of 8 bytes give 31.
    cpu.idtr.Limit = sizeof(area.gates) - 1;
  }
};

// What a services member was called with.
struct MemberCall {
  std::string member;
  const EFI_PEI_SERVICES** services;
  std::vector<std::uintptr_t> arguments;
  bool operator==(const MemberCall&) const = default;
};

// Shared by the recorders, which are plain function pointers and have no object to keep it in.
std::vector<MemberCall> memberCalls;

std::uintptr_t Word(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// Each recorder returns a status of its own, so a wrapper that calls the wrong member or makes up
// a result is noticed.
EFI_STATUS EFIAPI RecordLocatePpi(const EFI_PEI_SERVICES** services, const EFI_GUID* guid, UINTN instance,
                                  EFI_PEI_PPI_DESCRIPTOR** descriptor, VOID** ppi) {
  memberCalls.push_back({"LocatePpi", services, {Word(guid), instance, Word(descriptor), Word(ppi)}});
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI RecordGetHobList(const EFI_PEI_SERVICES** services, VOID** hobList) {
  memberCalls.push_back({"GetHobList", services, {Word(hobList)}});
  return static_cast<EFI_STATUS>(0x00000004);  // a warning comes back as it is
}

EFI_STATUS EFIAPI RecordCreateHob(const EFI_PEI_SERVICES** services, UINT16 type, UINT16 length, VOID** hob) {
  memberCalls.push_back({"CreateHob", services, {type, length, Word(hob)}});
  return EFI_OUT_OF_RESOURCES;
}

class ServicesTableLocatorTest : public FirmwareTest {
 protected:
  ServicesTableLocatorTest() { memberCalls.clear(); }
};

TEST_F(ServicesTableLocatorTest, ReadIdtrStoresLimitThenBase) {
  machine.cpu.idtr.Limit = 0x07FF;
  machine.cpu.idtr.Base = 0x00FE1230;
  IA32_DESCRIPTOR image{};
  ReadIdtr(&image);

  // Limit 0x07FF and base 0x00FE1230, both lowest byte first. The six bytes leave no room for
  // padding between the 16-bit limit and the base.
  const unsigned char expected[] = {0xFF, 0x07, 0x30, 0x12, 0xFE, 0x00};
  EXPECT_EQ(0, std::memcmp(&image, expected, sizeof(expected)));
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(ServicesTableLocatorTest, ReadIdtrIntoNothingRaisesItsAssertionAndReturns) {
  ReadIdtr(nullptr);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), std::vector<std::string>{"Idtr != ((void *) 0)"});
}

TEST_F(ServicesTableLocatorTest, TheServicesPointerIsTheFoundationsAndIsReadAnewOnEveryCall) {
  EXPECT_EQ(ReadPeiServicesPointer(), firmware.ServicesPointer());

  // Leads to the same table but is a different pointer variable, so a pointer remembered from the
  // first call would fail the comparison below.
  const EFI_PEI_SERVICES* otherTable = &firmware.Services();
  SecondIdt second;
  second.Publish(machine.cpu, &otherTable);
  EXPECT_EQ(ReadPeiServicesPointer(), &otherTable);
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(ServicesTableLocatorTest, NoServicesPointerBelowTheIdtRaisesItsAssertionAndTheCallsAnswerNotAvailableYet) {
  SecondIdt second;
  second.Publish(machine.cpu, nullptr);

  EXPECT_EQ(ReadPeiServicesPointer(), nullptr);
  VOID* out = nullptr;
  EXPECT_EQ(LocatePpi(&gStatusCodeHandlerPpiGuid, 0, nullptr, &out), EFI_NOT_AVAILABLE_YET);
  EXPECT_EQ(GetHobList(&out), EFI_NOT_AVAILABLE_YET);
  EXPECT_EQ(CreateHob(EFI_HOB_TYPE_GUID_EXTENSION, 32, &out), EFI_NOT_AVAILABLE_YET);
  EXPECT_EQ(out, nullptr);
  // One assertion from the direct read and one from each of the three wrappers, which then return
  // without touching the output.
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), std::vector<std::string>(4, "PeiServices != ((void *) 0)"));
}

TEST_F(ServicesTableLocatorTest, EachCallPassesTheServicesPointerAndItsArgumentsInOrderAndTheStatusUnchanged) {
  firmware.Services().LocatePpi = RecordLocatePpi;
  firmware.Services().GetHobList = RecordGetHobList;
  firmware.Services().CreateHob = RecordCreateHob;
  EFI_PEI_PPI_DESCRIPTOR* descriptor = nullptr;
  VOID* out = nullptr;

  EXPECT_EQ(LocatePpi(&gStatusCodeHandlerPpiGuid, 7, &descriptor, &out), EFI_NOT_FOUND);
  EXPECT_EQ(GetHobList(&out), 0x00000004u);
  // Type and length have the same width, so unequal values are needed to reveal a swap; 0xFFF8
  // also has its top bit set, which a sign extension would expose.
  EXPECT_EQ(CreateHob(0x1234, 0xFFF8, &out), EFI_OUT_OF_RESOURCES);

  const EFI_PEI_SERVICES** services = firmware.ServicesPointer();
  EXPECT_EQ(memberCalls, (std::vector<MemberCall>{
                             {"LocatePpi", services, {Word(&gStatusCodeHandlerPpiGuid), 7, Word(&descriptor), Word(&out)}},
                             {"GetHobList", services, {Word(&out)}},
                             {"CreateHob", services, {0x1234, 0xFFF8, Word(&out)}},
                         }));
}

TEST_F(ServicesTableLocatorTest, LocatingAPpiThatIsNotInstalledGivesTheFoundationsStatus) {
  const EFI_GUID absent = {0x5A0B3C2D, 0x1E4F, 0x4A6B, {0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D}};
  VOID* ppi = nullptr;
  EXPECT_EQ(LocatePpi(&absent, 0, nullptr, &ppi), EFI_NOT_FOUND);
  EXPECT_EQ(ppi, nullptr);

  // The same call succeeds for an installed PPI, which ties the failure above to the GUID and not
  // to the route.
  VOID* handler = nullptr;
  EXPECT_EQ(LocatePpi(&gStatusCodeHandlerPpiGuid, 0, nullptr, &handler), EFI_SUCCESS);
  EXPECT_NE(handler, nullptr);
}

}  // namespace
}  // namespace vorel::test
