/*
 * Checks what the firmware sets up at start: the path from the IDT register to the services table,
 * the table's header and members, and the return to that state after a reboot. A module has no
 * argument to rely on for finding the services, so it reads the word just below the IDT base,
 * which leads to a pointer to the table. The last test alters the table and the HOB list first and
 * then shows that a reboot restores both.
 */
#include "Platform/Firmware/PeiFoundation.h"

#include <cstring>

#include "Tests/Support/FirmwareFixture.h"

namespace vorel::test {
namespace {

using PeiFoundationTest = FirmwareTest;

TEST_F(PeiFoundationTest, TheWordBelowTheIdtBaseHoldsTheAddressOfTheServicesPointer) {
  const IA32_DESCRIPTOR& idtr = machine.cpu.idtr;
  ASSERT_NE(idtr.Base, 0u);
  // An IDT limit is the offset of the last valid byte, so with 8 bytes per gate it is one less
  // than the table's size.
  EXPECT_EQ(idtr.Limit, PEI_FOUNDATION_IDT_GATES * 8 - 1);

  std::uint32_t below = 0;
  std::memcpy(&below, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(idtr.Base - 4)), sizeof(below));
  // The word is 32 bits wide and holds the address of the pointer variable, not of the table, so
  // one more dereference is needed to reach the services.
  const auto** servicesPointer = reinterpret_cast<const EFI_PEI_SERVICES**>(static_cast<std::uintptr_t>(below));
  EXPECT_EQ(servicesPointer, firmware.ServicesPointer());
  EXPECT_EQ(*servicesPointer, &firmware.Services());
}

TEST_F(PeiFoundationTest, TheTableHeaderNamesThePeiServicesTable) {
  const EFI_TABLE_HEADER& header = firmware.Services().Hdr;
  EXPECT_EQ(header.Signature, PEI_SERVICES_SIGNATURE);
  // The major revision is in the upper 16 bits and the minor in the lower: 1 and 70 give
  // 0x00010046.
  EXPECT_EQ(header.Revision, (1u << 16) | 70u);
  EXPECT_EQ(header.HeaderSize, sizeof(EFI_PEI_SERVICES));
  EXPECT_EQ(header.CRC32, 0u);
  EXPECT_EQ(header.Reserved, 0u);
}

TEST_F(PeiFoundationTest, EveryMemberTheModuleDoesNotUseAnswersUnsupported) {
  EFI_PEI_SERVICES& services = firmware.Services();
  const struct {
    const char* name;
    EFI_PEI_UNUSED_SERVICE member;
  } unused[] = {
      {"ReInstallPpi", services.ReInstallPpi},           {"NotifyPpi", services.NotifyPpi},
      {"GetBootMode", services.GetBootMode},             {"SetBootMode", services.SetBootMode},
      {"FfsFindNextVolume", services.FfsFindNextVolume}, {"FfsFindNextFile", services.FfsFindNextFile},
      {"FfsFindSectionData", services.FfsFindSectionData}, {"InstallPeiMemory", services.InstallPeiMemory},
      {"AllocatePages", services.AllocatePages},         {"AllocatePool", services.AllocatePool},
      {"CopyMem", services.CopyMem},                     {"SetMem", services.SetMem},
      {"ResetSystem", services.ResetSystem},             {"FfsFindFileByName", services.FfsFindFileByName},
      {"FfsGetFileInfo", services.FfsGetFileInfo},       {"FfsGetVolumeInfo", services.FfsGetVolumeInfo},
      {"RegisterForShadow", services.RegisterForShadow}, {"FindSectionData3", services.FindSectionData3},
      {"FfsGetFileInfo2", services.FfsGetFileInfo2},     {"ResetSystem2", services.ResetSystem2},
      {"FreePages", services.FreePages},
  };
  for (const auto& entry : unused) {
    SCOPED_TRACE(entry.name);
    // A null member would crash the call below, so it ends the test here with the member's name in
    // the trace.
    ASSERT_NE(entry.member, nullptr);
    EXPECT_EQ(entry.member(), EFI_UNSUPPORTED);
  }
  // These two members are interface pointers rather than functions, so they stay null instead of
  // answering with a status.
  EXPECT_EQ(services.CpuIo, nullptr);
  EXPECT_EQ(services.PciCfg, nullptr);
}

// Its error status differs from the real service's success, which makes it visible which of the
// two is in the table.
EFI_STATUS EFIAPI DecoyGetHobList(const EFI_PEI_SERVICES**, VOID**) { return EFI_DEVICE_ERROR; }

TEST_F(PeiFoundationTest, ARebootUndoesASwappedMemberAndStartsTheListAfresh) {
  firmware.Services().GetHobList = DecoyGetHobList;
  VOID* hob = nullptr;
  // The extra HOB raises the count to 2, so the count of 1 after the reboot proves that the list
  // was rebuilt.
  ASSERT_EQ(firmware.Services().CreateHob(firmware.ServicesPointer(), 0x0003, 16, &hob), EFI_SUCCESS);
  ASSERT_EQ(firmware.Hobs().size(), 2u);

  ASSERT_EQ(firmware.Reboot(), EFI_SUCCESS);

  VOID* list = nullptr;
  EXPECT_EQ(firmware.Services().GetHobList(firmware.ServicesPointer(), &list), EFI_SUCCESS);
  EXPECT_EQ(firmware.Hobs().size(), 1u);
}

}  // namespace
}  // namespace vorel::test
