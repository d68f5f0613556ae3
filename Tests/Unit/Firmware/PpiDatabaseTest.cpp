/*
 * Checks how PPIs are installed and looked up through the firmware's database. A list of
 * descriptors ends at the one with the terminate flag and is added whole or not at all; a lookup
 * counts the matches for a GUID from zero in the order of installation. The database is shared
 * with the firmware's own start, which puts the handler PPI in first unless it is configured
 * absent, so counts here include that entry. Lookups return the installer's own descriptors, which
 * therefore have to outlive their use.
 */
#include "Platform/Firmware/PpiDatabase.h"

#include <vector>

#include "Tests/Support/FirmwareFixture.h"

namespace vorel::test {
namespace {

EFI_GUID kFirstName = {0x1C2D3E4F, 0x5A6B, 0x4C7D, {0x8E, 0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}};
// Differs from the first name in its last byte alone, so a comparison that stops short of the full
// 16 bytes would confuse the two.
EFI_GUID kSecondName = {0x1C2D3E4F, 0x5A6B, 0x4C7D, {0x8E, 0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF6}};

constexpr UINTN kPpi = EFI_PEI_PPI_DESCRIPTOR_PPI;
// Marks the last descriptor of a list. An array without it would be read past its end.
constexpr UINTN kLast = EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;

// Their contents do not matter; each element just supplies a distinct address to recognise an
// interface by.
int interfaces[8];

class PpiDatabaseTest : public FirmwareTest {
 protected:
  EFI_STATUS Locate(const EFI_GUID* guid, UINTN instance, EFI_PEI_PPI_DESCRIPTOR** descriptor, VOID** ppi) {
    return firmware.Services().LocatePpi(firmware.ServicesPointer(), guid, instance, descriptor, ppi);
  }
};

TEST_F(PpiDatabaseTest, InstancesOfAGuidAreNumberedFromZeroInInstallationOrder) {
  EFI_PEI_PPI_DESCRIPTOR list[] = {{kPpi, &kFirstName, &interfaces[0]}, {kLast, &kSecondName, &interfaces[1]}};
  // The first name is installed a second time by a separate call, so its instance 1 is found
  // across lists, while the second name between them does not count towards it.
  EFI_PEI_PPI_DESCRIPTOR later[] = {{kLast, &kFirstName, &interfaces[2]}};
  ASSERT_EQ(firmware.InstallPpi(list), EFI_SUCCESS);
  ASSERT_EQ(firmware.InstallPpi(later), EFI_SUCCESS);

  const struct {
    const char* name;
    const EFI_GUID* guid;
    UINTN instance;
    const EFI_PEI_PPI_DESCRIPTOR* descriptor;
  } cases[] = {
      {"first instance of the first name", &kFirstName, 0, &list[0]},
      {"second instance, from a later installation", &kFirstName, 1, &later[0]},
      {"the other name, among the same list", &kSecondName, 0, &list[1]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EFI_PEI_PPI_DESCRIPTOR* descriptor = nullptr;
    VOID* ppi = nullptr;
    ASSERT_EQ(Locate(c.guid, c.instance, &descriptor, &ppi), EFI_SUCCESS);
    // Compares addresses: the lookup gives back the caller's descriptor itself, not a copy of it.
    EXPECT_EQ(descriptor, c.descriptor);
    EXPECT_EQ(ppi, c.descriptor->Ppi);
    // The descriptor result is optional. The interface is cleared first, so that the second lookup
    // has to store it again.
    ppi = nullptr;
    EXPECT_EQ(Locate(c.guid, c.instance, nullptr, &ppi), EFI_SUCCESS);
    EXPECT_EQ(ppi, c.descriptor->Ppi);
  }
}

TEST_F(PpiDatabaseTest, AMissingPpiOrInstanceIsNotFoundAndNothingIsStored) {
  EFI_PEI_PPI_DESCRIPTOR list[] = {{kLast, &kFirstName, &interfaces[0]}};
  ASSERT_EQ(firmware.InstallPpi(list), EFI_SUCCESS);

  // Non-null markers reveal any write to the results, even one that stores null.
  EFI_PEI_PPI_DESCRIPTOR* const untouchedDescriptor = reinterpret_cast<EFI_PEI_PPI_DESCRIPTOR*>(0x5A5A5A5A);
  VOID* const untouchedPpi = reinterpret_cast<VOID*>(0x5A5A5A5A);
  const struct {
    const char* name;
    const EFI_GUID* guid;
    UINTN instance;
  } cases[] = {{"a name never installed", &kSecondName, 0}, {"an instance past the last", &kFirstName, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EFI_PEI_PPI_DESCRIPTOR* descriptor = untouchedDescriptor;
    VOID* ppi = untouchedPpi;
    EXPECT_EQ(Locate(c.guid, c.instance, &descriptor, &ppi), EFI_NOT_FOUND);
    EXPECT_EQ(descriptor, untouchedDescriptor);
    EXPECT_EQ(ppi, untouchedPpi);
  }
}

TEST_F(PpiDatabaseTest, TheHandlerPpiIsInstalledAtStartUnlessConfiguredAbsent) {
  VOID* ppi = nullptr;
  ASSERT_EQ(Locate(&gStatusCodeHandlerPpiGuid, 0, nullptr, &ppi), EFI_SUCCESS);
  EXPECT_NE(static_cast<STATUS_CODE_HANDLER_PPI*>(ppi)->Register, nullptr);
  // The handler PPI is the database's sole entry after a start.
  EXPECT_EQ(gPpiDatabase.Count, 1u);

  firmware.Configuration().HandlerPpiAbsent = 1;
  // The setting is read while the firmware starts, so it needs a reboot to take effect.
  ASSERT_EQ(firmware.Reboot(), EFI_SUCCESS);
  EXPECT_EQ(Locate(&gStatusCodeHandlerPpiGuid, 0, nullptr, &ppi), EFI_NOT_FOUND);
  EXPECT_EQ(gPpiDatabase.Count, 0u);
}

TEST_F(PpiDatabaseTest, AListIsInstalledWholeOrNotAtAll) {
  // In both bad lists the first descriptor is valid and the second is not, so an installer that
  // adds entries before checking the whole list would leave the first name behind. The lookup near
  // the end of the test would find it.
  EFI_PEI_PPI_DESCRIPTOR noPpiFlag[] = {{kPpi, &kFirstName, &interfaces[0]},
                                        {EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &kSecondName, &interfaces[1]}};
  EFI_PEI_PPI_DESCRIPTOR noGuid[] = {{kPpi, &kFirstName, &interfaces[0]}, {kLast, nullptr, &interfaces[1]}};
  EXPECT_EQ(firmware.InstallPpi(noPpiFlag), EFI_INVALID_PARAMETER);
  EXPECT_EQ(firmware.InstallPpi(noGuid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(firmware.InstallPpi(nullptr), EFI_INVALID_PARAMETER);

  // Fill the database to one free entry, then offer a list of two.
  std::vector<EFI_PEI_PPI_DESCRIPTOR> single(PPI_DATABASE_MAXIMUM_PPIS, {kLast, &kSecondName, &interfaces[2]});
  // Starts at the current count because the handler PPI already holds an entry, and stops one
  // short of the maximum. The vector is not resized, so the installed descriptors keep their
  // addresses.
  for (std::uint32_t i = gPpiDatabase.Count; i + 1 < PPI_DATABASE_MAXIMUM_PPIS; i++) {
    ASSERT_EQ(firmware.InstallPpi(&single[i]), EFI_SUCCESS);
  }
  EFI_PEI_PPI_DESCRIPTOR two[] = {{kPpi, &kFirstName, &interfaces[0]}, {kLast, &kFirstName, &interfaces[1]}};
  EXPECT_EQ(firmware.InstallPpi(two), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gPpiDatabase.Count, PPI_DATABASE_MAXIMUM_PPIS - 1);

  VOID* ppi = nullptr;
  // One of the two would have fitted, yet neither may be found.
  EXPECT_EQ(Locate(&kFirstName, 0, nullptr, &ppi), EFI_NOT_FOUND);
  // This descriptor carries the terminate flag, so it is a complete list by itself and takes the
  // last free entry. The next attempt fails for lack of room.
  EXPECT_EQ(firmware.InstallPpi(&two[1]), EFI_SUCCESS);
  EXPECT_EQ(firmware.InstallPpi(&two[1]), EFI_OUT_OF_RESOURCES);
}

}  // namespace
}  // namespace vorel::test
