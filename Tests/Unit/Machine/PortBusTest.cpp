/*
 * Checks the bus that carries port accesses to devices, and the processor calls that feed it.
 * Tests issue the Cpu calls, a Latch stands in as the device, and the bus's own log shows what
 * passed, in which order and at what virtual time. The later tests leave the bus and check
 * processor state, the time stamp counter and the dead-loop hook on the same machine.
 */
#include "Platform/Machine/PortBus.h"
#include "Tests/Support/NativeMachine.h"

namespace vorel::test {
namespace {

using machine::AccessWidth;
using machine::In32;
using machine::In8;
using machine::Out32;
using machine::Out8;
using machine::PortOperation;

// A latch of one byte and one dword, enough to see what reaches a device.
class Latch : public machine::PortDevice {
 public:
  // Port and width are ignored and the full dword is returned, so any narrowing a test sees was
  // done outside the device.
  std::uint32_t ReadPort(std::uint16_t, AccessWidth) override { return value; }
  void WritePort(std::uint16_t, AccessWidth, std::uint32_t written) override { value = written; }
  std::uint32_t value = 0x12345678;
};

using PortBusTest = MachineTest;

TEST_F(PortBusTest, SeamInstructionsReachTheClaimingDeviceAndAreRecordedInOrder) {
  Latch latch;
  machine.bus.Claim(0x70, 0x71, latch);

  // The latch has one value for both ports, so the byte written to 0x70 comes back from 0x71. The
  // ports after that have no device: reads give all ones in their width, and the write is still
  // logged.
  CpuIoWrite8(0x70, 0x8A);
  const UINT8 byte = CpuIoRead8(0x71);
  const UINT32 unclaimedDword = CpuIoRead32(0x408);
  const UINT8 unclaimedByte = CpuIoRead8(0x80);
  CpuIoWrite32(0xCF8, 0x80010224);

  EXPECT_EQ(byte, 0x8A);
  EXPECT_EQ(unclaimedDword, 0xFFFFFFFFu);
  EXPECT_EQ(unclaimedByte, 0xFF);
  EXPECT_EQ(machine.bus.Operations(),
            (std::vector<PortOperation>{Out8(0x70, 0x8A), In8(0x71, 0x8A), In32(0x408, 0xFFFFFFFF), In8(0x80, 0xFF),
                                        Out32(0xCF8, 0x80010224)}));
}

TEST_F(PortBusTest, ByteReadsOfAWiderDeviceValueKeepTheLowByte) {
  Latch latch;
  machine.bus.Claim(0x2E, 0x2F, latch);
  EXPECT_EQ(CpuIoRead8(0x2E), 0x78);
  EXPECT_EQ(machine.bus.Operations(), std::vector<PortOperation>{In8(0x2E, 0x78)});
}

TEST_F(PortBusTest, EachAccessCostsOnePortCycleAndCarriesTheInterruptFlag) {
  CpuIoRead8(0x80);
  CpuDisableInterrupts();
  CpuIoRead8(0x80);
  CpuEnableInterrupts();

  const auto& accesses = machine.bus.Accesses();
  ASSERT_EQ(accesses.size(), 2u);
  // The cost is charged before the access is logged, so the first entry is stamped with one full
  // cycle. The second is at exactly two, so switching interrupts off takes no virtual time.
  EXPECT_EQ(accesses[0].time, machine::InstructionCosts::kPortAccess);
  EXPECT_EQ(accesses[1].time, 2 * machine::InstructionCosts::kPortAccess);
  EXPECT_TRUE(accesses[0].interruptsEnabled);
  EXPECT_FALSE(accesses[1].interruptsEnabled);
}

TEST_F(PortBusTest, OverlappingClaimsAreAWiringError) {
  Latch first;
  Latch second;
  machine.bus.Claim(0x70, 0x71, first);
  EXPECT_THROW(machine.bus.Claim(0x71, 0x74, second), std::logic_error);
  // The refused claim shared just port 0x71, and it left 0x72 to 0x74 free for this one.
  EXPECT_NO_THROW(machine.bus.Claim(0x72, 0x74, second));
}

TEST_F(PortBusTest, DescribeNamesWidthDirectionPortAndValue) {
  EXPECT_EQ(machine::Describe(In8(0x71, 0x26)), "in8 0x0071 -> 0x26");
  EXPECT_EQ(machine::Describe(Out32(0xCF8, 0x80010224)), "out32 0x0CF8 <- 0x80010224");
}

TEST_F(PortBusTest, ProcessorStateIsWhatTheSeamReports) {
  const IA32_DESCRIPTOR idt = {0x7FF, 0x00123450};
  CpuWriteIdtr(&idt);
  IA32_DESCRIPTOR read{};
  CpuReadIdtr(&read);
  EXPECT_EQ(read.Limit, 0x7FF);
  EXPECT_EQ(read.Base, 0x00123450u);

  // 0x200 is the interrupt flag, bit 9 of the flags register; a fresh machine starts with it set.
  EXPECT_EQ(CpuReadFlags() & 0x200u, 0x200u);
  CpuDisableInterrupts();
  EXPECT_EQ(CpuReadFlags() & 0x200u, 0u);

  CpuBreakpoint();
  CpuBreakpoint();
  EXPECT_EQ(machine.cpu.breakpoints, 2u);
}

// Reading the counter takes virtual time too: its 40 ticks of 500 ps are 20 ns.
TEST_F(PortBusTest, TheTimeStampCounterRunsAtItsRateOfVirtualTime) {
  const UINT64 first = CpuReadTsc();
  machine.clock.Advance(machine::kPicosecondsPerMicrosecond);
  const UINT64 second = CpuReadTsc();
  // 1 us plus one counter read at 2 GHz.
  EXPECT_EQ(second - first, 2000u + 40u);
}

TEST_F(PortBusTest, ADeadLoopPassReachesTheHandlerThatCanReleaseIt) {
  std::uint64_t passes = 0;
  // Passes count from 1. The handler has to store to the release word at some pass, or the loop
  // below would not end.
  machine.cpu.deadLoopHandler = [&](volatile std::uint32_t* release, std::uint64_t pass) {
    passes = pass;
    if (pass == 3) {
      *release = 1;
    }
  };
  volatile UINT32 release = 0;
  while (release == 0) {
    CpuDeadLoopPause(&release);
  }
  EXPECT_EQ(passes, 3u);
  EXPECT_EQ(machine.cpu.pauses, 3u);
}

}  // namespace
}  // namespace vorel::test
