/*
 * Checks 32-bit PCI configuration reads through the address port 0xCF8 and the data port 0xCFC.
 * The fixture puts a tagged function on the modelled host bridge and leaves a known address in the
 * port; the tests then compare the logged accesses, the returned value and the recorded
 * assertions. A read is expected to save the address port, select the register, read the data and
 * put the old address back.
 */
#include <string>
#include <vector>

#include "Library/PciConfigAccess.h"
#include "Platform/Machine/PciHostBridge.h"
#include "Tests/Support/NativeBoard.h"
#include "Tests/Support/TaggedPciFunction.h"

namespace vorel::test {
namespace {

using machine::In32;
using machine::Out32;
using machine::PortOperation;
using Operations = std::vector<PortOperation>;
using Texts = std::vector<std::string>;

// Fails when bits 0, 1, 8 to 11 or 28 to 31 are set. It is compared as text, so its spelling has
// to follow the library's expression.
constexpr const char* kAddressAssertion = "((Address) & (~0xffff0ff | (3))) == 0";
constexpr UINT32 kEarlierAddress = 0x00000CF8;  // an address port value with the enable bit clear

class PciConfigAccessTest : public BoardTest {
 protected:
  PciConfigAccessTest() {
    // The board's management controller sits at 1:0.2; these tests put their own function there.
    machine.board.pciHostBridge.Detach(1, 0, 2);
    // Needs the detach above to free the slot. The access log is cleared last, so the setup write
    // to 0xCF8 is not counted as part of a read.
    machine.board.pciHostBridge.Attach(1, 0, 2, function);
    CpuIoWrite32(0xCF8, kEarlierAddress);
    machine.bus.ClearAccesses();
  }

  // The four accesses of one read of `encoded`, whose data port yields `value`.
  static Operations ReadSequence(UINT32 encoded, UINT32 value) {
    return {In32(0xCF8, kEarlierAddress), Out32(0xCF8, encoded), In32(0xCFC, value), Out32(0xCF8, kEarlierAddress)};
  }

  // Answers with its tag plus the register offset, 0xC0DE0024 for register 0x24, and keeps the
  // offsets it was asked for.
  TaggedPciFunction function{0xC0DE0000u};
};

TEST_F(PciConfigAccessTest, ReadOfBus1Device0Function2Register0x24) {
  const UINT32 value = PciConfigRead32(PCI_CONFIG_ADDRESS(1, 0, 2, 0x24));

  // Bus << 20, device << 15, function << 12, plus the register. For the port, bits 12 to 27 move
  // down by 4 and bit 31 is set: 0x00102024 becomes 0x80010224.
  EXPECT_EQ(PCI_CONFIG_ADDRESS(1, 0, 2, 0x24), 0x00102024u);
  EXPECT_EQ(value, 0xC0DE0024u);
  EXPECT_EQ(machine.bus.Operations(), ReadSequence(0x80010224, 0xC0DE0024));
  EXPECT_EQ(machine.board.pciHostBridge.Address(), kEarlierAddress);
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

// An interrupt handler using 0xCF8 between the select and the data access would redirect the read,
// and one running before the restore would lose its own address.
TEST_F(PciConfigAccessTest, InterruptsAreOffForAllFourAccessesAndRestoredAfter) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "interrupts enabled before" : "interrupts disabled before");
    machine.cpu.interruptsEnabled = enabled;
    machine.bus.ClearAccesses();
    PciConfigRead32(0x00102024);
    // Stops here on a wrong count, so the loop below cannot pass on an empty log.
    ASSERT_EQ(machine.bus.Accesses().size(), 4u);
    for (const machine::PortAccess& access : machine.bus.Accesses()) {
      EXPECT_FALSE(access.interruptsEnabled) << machine::Describe(access.operation);
    }
    EXPECT_EQ(machine.cpu.interruptsEnabled, enabled);
  }
}

TEST_F(PciConfigAccessTest, AnEnabledEarlierAddressGoesBackWithItsEnableBit) {
  CpuIoWrite32(0xCF8, 0x80000810);
  machine.bus.ClearAccesses();
  PciConfigRead32(0x00102024);
  EXPECT_EQ(machine.bus.Operations().back(), Out32(0xCF8, 0x80000810));
  EXPECT_EQ(machine.board.pciHostBridge.Address(), 0x80000810u);
}

// The assertion is recorded but does not stop the read. The offending bits are dropped, so
// 0xF0102F27 ends up as 0x00102024 like the other rows.
TEST_F(PciConfigAccessTest, InvalidAddressesAssertThenReadTheRegisterTheEncodingKeeps) {
  struct Case {
    const char* name;
    UINT32 address;
  };
  const Case cases[] = {
      {"register 0x26, not dword aligned", 0x00102026},
      {"register 0x124, beyond 0xFF", 0x00102124},
      {"bit 28 set", 0x10102024},
      {"bits 0, 1 and 8..11 and 28..31 all set", 0xF0102F27},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RecordedDiagnostics::Clear();
    machine.bus.ClearAccesses();
    function.offsets.clear();
    EXPECT_EQ(PciConfigRead32(row.address), 0xC0DE0024u);
    EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), Texts{kAddressAssertion});
    EXPECT_EQ(machine.bus.Operations(), ReadSequence(0x80010224, 0xC0DE0024));
    EXPECT_EQ(function.offsets, std::vector<std::uint8_t>{0x24});
  }
}

TEST_F(PciConfigAccessTest, EveryFieldLandsInItsPlaceOfTheAddressPort) {
  PciConfigRead32(PCI_CONFIG_ADDRESS(0xA5, 0x1F, 7, 0xFC));
  // Operation 1 is the select, after the save. 0x0A5FF0FC turns into 0x00A5FF00 + 0xFC with bit 31
  // set.
  EXPECT_EQ(machine.bus.Operations()[1], Out32(0xCF8, 0x80A5FFFC));
}

TEST_F(PciConfigAccessTest, AnAbsentFunctionReadsAllOnes) {
  EXPECT_EQ(PciConfigRead32(PCI_CONFIG_ADDRESS(1, 0, 3, 0x00)), 0xFFFFFFFFu);
  // The tagged function at 1:0.2 must not have been asked in place of the absent 1:0.3.
  EXPECT_TRUE(function.offsets.empty());
}

TEST_F(PciConfigAccessTest, TheGenericEntryPassesAddressAndResultThrough) {
  EXPECT_EQ(PciRead32(0x00102010), 0xC0DE0010u);
  EXPECT_EQ(machine.bus.Operations(), ReadSequence(0x80010210, 0xC0DE0010));
}

}  // namespace
}  // namespace vorel::test
