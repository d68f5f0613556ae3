/*
 * Checks the port access primitives, the extended CMOS read behind ReadAssertAction and the
 * interrupt flag helpers on a modelled board. Port tests compare the logged bus operations,
 * including order and width; flag tests set or inspect the modelled processor's interrupt state
 * directly. Saving and restoring the flag form a pair: the value returned by the first is what the
 * second expects.
 */
#include <string>
#include <vector>

#include "Library/PortIoLib.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {
namespace {

using machine::In32;
using machine::In8;
using machine::Out32;
using machine::Out8;
using machine::PortOperation;
using Operations = std::vector<PortOperation>;
using Texts = std::vector<std::string>;

using PortIoLibTest = BoardTest;

TEST_F(PortIoLibTest, EachOperationIsOneAccessOfItsWidthOnItsPort) {
  PortWrite8(0x72, 0x11);
  const UINT8 byte = PortRead8(0x72);
  PortWrite32(0xCF8, 0x80010224);
  const UINT32 dword = PortRead32(0xCF8);

  EXPECT_EQ(byte, 0x11);
  EXPECT_EQ(dword, 0x80010224u);
  EXPECT_EQ(machine.bus.Operations(),
            (Operations{Out8(0x72, 0x11), In8(0x72, 0x11), Out32(0xCF8, 0x80010224), In32(0xCF8, 0x80010224)}));
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

// Both ports have remainder 2 modulo 4. The assertion only reports this: the access still happens,
// on the port as given and not rounded down to 0x84 or 0xCF8.
TEST_F(PortIoLibTest, MisalignedDwordPortsAssertAndAreStillAccessedAsGiven) {
  const UINT32 value = PortRead32(0x86);
  PortWrite32(0xCFA, 0x12345678);

  EXPECT_EQ(value, 0xFFFFFFFFu);  // nothing decodes port 0x86
  EXPECT_EQ(machine.bus.Operations(), (Operations{In32(0x86, 0xFFFFFFFF), Out32(0xCFA, 0x12345678)}));
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), (Texts{"(Port & 3) == 0", "(Port & 3) == 0"}));
  EXPECT_EQ(RecordedDiagnostics::Assertions().front().file, "Library/PortIoLib/PortAccess.cpp");
}

TEST_F(PortIoLibTest, AssertActionReadSelectsRegister0x80AndRestoresTheWholeIndex) {
  machine.board.cmosExtendedBank.SetByte(0x80, 0xA5);
  // Set on the model and not through port 0x72, so it adds nothing to the log. Bit 7 is set on
  // purpose of the check: restoring only the low seven bits would give 0x15.
  machine.board.cmosExtendedBank.SetIndex(0x95);

  EXPECT_EQ(ReadAssertAction(), 0xA5);
  // The index port 0x72 is saved, pointed at 0x80 and restored after the data byte has been read
  // from 0x73.
  EXPECT_EQ(machine.bus.Operations(), (Operations{In8(0x72, 0x95), Out8(0x72, 0x80), In8(0x73, 0xA5), Out8(0x72, 0x95)}));
  EXPECT_EQ(machine.board.cmosExtendedBank.Index(), 0x95);
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

// The read neither disables nor enables interrupts, so a caller that needs the index and data
// accesses kept together must disable them itself.
TEST_F(PortIoLibTest, AssertActionReadLeavesTheInterruptFlagAlone) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "interrupts enabled" : "interrupts disabled");
    machine.cpu.interruptsEnabled = enabled;
    machine.bus.ClearAccesses();
    ReadAssertAction();
    EXPECT_EQ(machine.cpu.interruptsEnabled, enabled);
    for (const machine::PortAccess& access : machine.bus.Accesses()) {
      EXPECT_EQ(access.interruptsEnabled, enabled) << machine::Describe(access.operation);
    }
  }
}

TEST_F(PortIoLibTest, InterruptStateFollowsBitNineOfTheFlags) {
  machine.cpu.interruptsEnabled = true;
  EXPECT_EQ(ReadFlagsRegister() & 0x200u, 0x200u);
  EXPECT_TRUE(GetInterruptState());
  DisableInterrupts();
  EXPECT_EQ(ReadFlagsRegister() & 0x200u, 0u);
  EXPECT_FALSE(GetInterruptState());
  EnableInterrupts();
  EXPECT_TRUE(machine.cpu.interruptsEnabled);
}

TEST_F(PortIoLibTest, SaveDisablesAndRestorePutsBackTheSavedState) {
  struct Case {
    const char* name;
    bool before;
  };
  for (const Case& row : {Case{"enabled before", true}, Case{"disabled before", false}}) {
    SCOPED_TRACE(row.name);
    machine.cpu.interruptsEnabled = row.before;
    const BOOLEAN saved = SaveInterruptFlagAndDisable();
    // Compared with TRUE and FALSE exactly, so returning the raw flag bit 0x200 would fail.
    EXPECT_EQ(saved, row.before ? TRUE : FALSE);
    EXPECT_FALSE(machine.cpu.interruptsEnabled);
    EXPECT_EQ(RestoreInterruptFlag(saved), saved);
    EXPECT_EQ(machine.cpu.interruptsEnabled, row.before);
  }
}

// Restoring sets the flag in both directions: FALSE actively disables interrupts and is not merely
// a skipped enable.
TEST_F(PortIoLibTest, RestoringADisabledStateDisablesEvenWhenEnabledMeanwhile) {
  machine.cpu.interruptsEnabled = true;
  EXPECT_EQ(RestoreInterruptFlag(FALSE), FALSE);
  EXPECT_FALSE(machine.cpu.interruptsEnabled);
}

}  // namespace
}  // namespace vorel::test
