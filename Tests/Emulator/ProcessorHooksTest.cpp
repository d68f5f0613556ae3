/*
 * Runs short hand-assembled x86 programs on an emulated processor and checks what the host sees of
 * port accesses, interrupt-flag changes, time-stamp reads, pauses, breakpoints, dead loops, run
 * bounds, stack use and a memory-mapped device. A test wraps its bytes with CodeImage, lets a new
 * BlobMachine load and call them, then compares the call's result with what the run left in the
 * machine: registers, counters, virtual clock and bus log. Handlers, bounds and devices are set up
 * before the run, and code hooks and images are refused after it. Expected addresses and times are
 * worked out from the byte listings, so changing an instruction's length moves them too.
 */
#include <gtest/gtest.h>

#include "Hardware/ProcessorFlags.h"
#include "Platform/Emulator/ControllerWindowDevice.h"
#include "Platform/Emulator/EmulatorError.h"
#include "Platform/Emulator/GuestLayout.h"
#include "Tests/Emulator/BlobMachine.h"

namespace vorel::test {
namespace {

using emulator::DeadLoopDecision;
using emulator::DeadLoopPass;
using emulator::FaultKind;
using emulator::InstructionKind;
using machine::AccessWidth;
using machine::In32;
using machine::In8;
using machine::InstructionCosts;
using machine::Out32;
using machine::Out8;
using machine::PortOperation;

// One latch is claimed for both 0x70 and 0x71, so the byte written to the first port is read back
// from the second. Ports 0xCF8 and 0x408 are left unclaimed: the write is still logged, and the
// read delivers all ones.
TEST(ProcessorHooksTest, PortInstructionsReachTheBusInOrderWithTheGuestsInterruptFlag) {
  BlobMachine machine;
  Latch latch;
  machine.bus.Claim(0x70, 0x71, latch);
  const auto result = machine.Run(CodeImage({
      0xFA,                          // cli
      0xB0, 0x8A, 0xE6, 0x70,        // mov al, 0x8A; out 0x70, al
      0xFB,                          // sti
      0xB8, 0x24, 0x02, 0x01, 0x80,  // mov eax, 0x80010224
      0x66, 0xBA, 0xF8, 0x0C, 0xEF,  // mov dx, 0xCF8; out dx, eax
      0x66, 0xBA, 0x08, 0x04, 0xED,  // mov dx, 0x408; in eax, dx
      0x31, 0xC0, 0xE4, 0x71,        // xor eax, eax; in al, 0x71
      0xC3,                          // ret
  }));

  ASSERT_TRUE(result.Returned()) << result.fault->Describe();
  // IN AL replaces only the low byte of EAX. The earlier 32-bit read left 0xFFFFFFFF there, so
  // without the xor before the last read the result would be 0xFFFFFF8A.
  EXPECT_EQ(*result.value, 0x8Au) << "the value the device delivered reaches AL";
  EXPECT_EQ(machine.bus.Operations(), (std::vector<PortOperation>{Out8(0x70, 0x8A), Out32(0xCF8, 0x80010224),
                                                                   In32(0x408, 0xFFFFFFFF), In8(0x71, 0x8A)}));
  std::vector<bool> interrupts;
  std::vector<machine::Picoseconds> times;
  for (const machine::PortAccess& access : machine.bus.Accesses()) {
    interrupts.push_back(access.interruptsEnabled);
    times.push_back(access.time);
  }
  // Only the first OUT lies between cli and sti; the three later accesses follow sti.
  EXPECT_EQ(interrupts, (std::vector<bool>{false, true, true, true}));
  // An access is stamped after its own cost is charged, so the first is at one kPortAccess rather
  // than zero. The moves, the xor and the flag instructions in between add no virtual time.
  EXPECT_EQ(times, (std::vector<machine::Picoseconds>{1 * InstructionCosts::kPortAccess, 2 * InstructionCosts::kPortAccess,
                                                       3 * InstructionCosts::kPortAccess, 4 * InstructionCosts::kPortAccess}));
}

TEST(ProcessorHooksTest, CliStiAndPopfdKeepARealInterruptFlag) {
  struct Case {
    const char* name;
    bool enabledBefore;
    std::vector<std::uint8_t> code;
    // This is the flag as popped into EAX, which can differ from the processor's flag at the end.
    // In the third case the second pushfd runs after cli and returns IF clear, then popfd takes
    // the first pushed copy and sets IF again.
    bool pushedFlag;  // IF in the flags the code returns
    bool enabledAfter;
  };
  const Case cases[] = {
      {"cli then pushfd", true, {0xFA, 0x9C, 0x58, 0xC3}, false, false},
      {"sti then pushfd", false, {0xFB, 0x9C, 0x58, 0xC3}, true, true},
      {"pushfd, cli, popfd restores", true, {0x9C, 0xFA, 0x9C, 0x58, 0x9D, 0xC3}, false, true},
      {"pushfd alone", true, {0x9C, 0x58, 0xC3}, true, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Each case needs its own machine, because an image cannot be loaded once code has run.
    BlobMachine machine;
    // Set before the image is loaded and called, so the case also relies on the flag surviving
    // both.
    machine.cpu.SetInterruptsEnabled(row.enabledBefore);
    const auto result = machine.Run(CodeImage(row.code));
    ASSERT_TRUE(result.Returned()) << result.fault->Describe();
    EXPECT_EQ((*result.value & IA32_EFLAGS_IF) != 0, row.pushedFlag);
    EXPECT_EQ(machine.cpu.InterruptsEnabled(), row.enabledAfter);
  }
}

TEST(ProcessorHooksTest, RdtscIsHookedAtDecodedAddressesOnlyAndReturnsTheVirtualCounter) {
  BlobMachine machine;
  TestImage image = CodeImage({
      0xB8, 0x00, 0x0F, 0x31, 0x00,  // mov eax, 0x00310F00: the bytes of RDTSC inside an immediate
      0x0F, 0x31,                    // rdtsc
      0x89, 0xC1, 0x89, 0xD3,        // mov ecx, eax; mov ebx, edx
      0x0F, 0x31,                    // rdtsc
      0x29, 0xC8,                    // sub eax, ecx
      0xC3,                          // ret
  });
  // Two more copies of the RDTSC bytes, this time in a data section; the expected list below has
  // no address for them.
  image.sections.push_back({".rdata", {0x0F, 0x31, 0x0F, 0x31}, false, false});
  machine.Load(image);

  std::vector<std::uint32_t> hooked;
  for (const auto& instruction : machine.cpu.HookedInstructions()) {
    EXPECT_EQ(instruction.kind, InstructionKind::kRdtsc);
    hooked.push_back(instruction.address);
  }
  // The code starts at offset 0x1000. The five-byte mov puts the first rdtsc at 0x1005; its two
  // bytes and the two two-byte moves put the second at 0x100B. The look-alike bytes at 0x1002 must
  // not be listed.
  EXPECT_EQ(hooked, (std::vector<std::uint32_t>{kBlobBase + 0x1005, kBlobBase + 0x100B}));

  // Ten seconds in, the count needs EDX: 2 GHz * 10 s = 20,000,000,000.
  machine.clock.Advance(10 * machine::kPicosecondsPerSecond);
  // Loading and calling are separate here, so that the hooked addresses can be read and the clock
  // advanced before the first instruction runs.
  const auto result = machine.cpu.Call(machine.cpu.Images().front().entry, {}, kBlobBudget);
  ASSERT_TRUE(result.Returned()) << result.fault->Describe();
  // The cost is charged before the counter is read, so the first read already includes its own 40
  // ticks. The sum 20,000,000,040 is 4 * 2^32 + 2,820,130,856: EDX gets 4 and EAX the rest. The
  // guest copies both to EBX and ECX because the second rdtsc overwrites them.
  const std::uint64_t first = 20000000000ull + 40;  // one read costs 20 ns, 40 ticks
  const emulator::Registers registers = machine.cpu.ReadRegisters();
  EXPECT_EQ(registers.ecx, static_cast<std::uint32_t>(first));
  EXPECT_EQ(registers.ebx, static_cast<std::uint32_t>(first >> 32));
  EXPECT_EQ(*result.value, 40u) << "the second read is one read's cost later";
  EXPECT_EQ(machine.clock.Now(), 10 * machine::kPicosecondsPerSecond + 2 * InstructionCosts::kTscRead);
  EXPECT_EQ(machine.cpu.Counters().tscReads, 2u);
}

TEST(ProcessorHooksTest, PauseChargesItsCostOnEveryPass) {
  BlobMachine machine;
  const auto result = machine.Run(CodeImage({
      0xB9, 0x03, 0x00, 0x00, 0x00,  // mov ecx, 3
      0xF3, 0x90,                    // pause
      0x49,                          // dec ecx
      0x75, 0xFB,                    // jnz pause
      0xC3,                          // ret
  }));
  ASSERT_TRUE(result.Returned()) << result.fault->Describe();
  // Hooks belong to addresses, not executions: the loop runs one pause three times, giving one
  // hooked instruction and a count of three.
  ASSERT_EQ(machine.cpu.HookedInstructions().size(), 1u);
  EXPECT_EQ(machine.cpu.HookedInstructions()[0].address, kBlobBase + 0x1005);
  EXPECT_EQ(machine.cpu.Counters().pauses, 3u);
  EXPECT_EQ(machine.clock.Now(), 3 * InstructionCosts::kPause);
  EXPECT_EQ(result.instructions, 1u + 3 * 3 + 1) << "mov, three passes of pause/dec/jnz, ret";
}

// The 7 is loaded after both breakpoints, so it is returned only if execution continues past each
// of them.
TEST(ProcessorHooksTest, Int3IsCountedAndExecutionGoesOn) {
  BlobMachine machine;
  const auto result = machine.Run(CodeImage({0xCC, 0x90, 0xCC, 0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3}));
  ASSERT_TRUE(result.Returned()) << result.fault->Describe();
  EXPECT_EQ(*result.value, 7u);
  EXPECT_EQ(machine.cpu.Counters().breakpoints, 2u);
}

// DeadLoop spins on a local that starts at 0, calling CpuDeadLoopPause(&local)
// on every pass, and returns the local once it is non-zero.
TestImage DeadLoopImage() {
  // The branches are relative to the next instruction: the call is 0x0E + 0x12 = 0x20, and the je
  // is 0x17 - 0x12 = 0x05. Inserting or removing bytes means recomputing both, along with the
  // symbol's address below.
  std::vector<std::uint8_t> code = {
      0x55,                          // 00 push ebp
      0x89, 0xE5,                    // 01 mov ebp, esp
      0x6A, 0x00,                    // 03 push 0
      0x8D, 0x45, 0xFC,              // 05 lea eax, [ebp-4]
      0x50,                          // 08 push eax
      0xE8, 0x12, 0x00, 0x00, 0x00,  // 09 call CpuDeadLoopPause
      0x83, 0xC4, 0x04,              // 0E add esp, 4
      0x83, 0x7D, 0xFC, 0x00,        // 11 cmp dword [ebp-4], 0
      0x74, 0xEE,                    // 15 je 05
      0x8B, 0x45, 0xFC,              // 17 mov eax, [ebp-4]
      0xC9,                          // 1A leave
      0xC3,                          // 1B ret
      0xCC, 0xCC, 0xCC, 0xCC,        // 1C padding
      0xF3, 0x90,                    // 20 CpuDeadLoopPause: pause
      0xC3,                          // 22 ret
  };
  TestImage image = CodeImage(std::move(code), "DeadLoop");
  // The address is relative to the image base: the code's 0x1000 plus offset 0x20. It has to match
  // the call's target, since the symbol marks the function whose entry counts as a pass.
  image.symbols.push_back({emulator::kDeadLoopPassSymbol, 0x1020});
  return image;
}

TEST(ProcessorHooksTest, DeadLoopIsSeenOnEveryPassAndReleasedByPolicy) {
  BlobMachine machine;
  std::vector<DeadLoopPass> passes;
  machine.cpu.SetDeadLoopHandler([&](const DeadLoopPass& pass) {
    passes.push_back(pass);
    // Passes are numbered from 1, so the handler is asked three times and the third answer ends
    // the loop.
    return pass.pass == 3 ? DeadLoopDecision::kRelease : DeadLoopDecision::kKeepLooping;
  });
  const auto result = machine.Run(DeadLoopImage());

  ASSERT_TRUE(result.Returned()) << result.fault->Describe();
  EXPECT_EQ(*result.value, 1u) << "the release wrote 1 to the loop's variable";
  ASSERT_EQ(passes.size(), 3u);
  const std::uint32_t local = emulator::kStackTop - 4 - 4 - 4;  // below the return address and saved EBP
  for (std::size_t index = 0; index < passes.size(); index++) {
    EXPECT_EQ(passes[index].pass, index + 1);
    EXPECT_EQ(passes[index].releaseAddress, local);
    // The caller is given as the return address, just after the five-byte call at 0x09: 0x00300000
    // + 0x1000 + 0xE.
    EXPECT_EQ(passes[index].caller.Describe(), "Blob.efi!DeadLoop+0xE (0x0030100E)");
  }
  // Repeated passes of the same loop add to one record instead of creating new ones.
  ASSERT_EQ(machine.cpu.DeadLoops().size(), 1u);
  EXPECT_EQ(machine.cpu.DeadLoops()[0].passes, 3u);
  EXPECT_TRUE(machine.cpu.DeadLoops()[0].released);
  EXPECT_EQ(machine.cpu.Counters().pauses, 3u) << "each pass pauses, as natively";
}

TEST(ProcessorHooksTest, AnUnreleasedDeadLoopStopsTheRunOrRunsIntoTheBudget) {
  {
    SCOPED_TRACE("no handler: stopped at the first pass");
    BlobMachine machine;
    const auto result = machine.Run(DeadLoopImage());
    ASSERT_TRUE(result.fault.has_value());
    EXPECT_EQ(result.fault->kind, FaultKind::kDeadLoop);
    // The fault is located in the called pause function; the loop that called it is found only in
    // the detail text.
    EXPECT_EQ(result.fault->location.symbol, emulator::kDeadLoopPassSymbol);
    EXPECT_NE(result.fault->detail.find("Blob.efi!DeadLoop+0xE"), std::string::npos) << result.fault->detail;
    EXPECT_EQ(machine.cpu.DeadLoops().at(0).passes, 1u);
    EXPECT_FALSE(machine.cpu.DeadLoops().at(0).released);
  }
  {
    SCOPED_TRACE("kept looping: the budget ends it");
    BlobMachine machine;
    machine.cpu.SetDeadLoopHandler([](const DeadLoopPass&) { return DeadLoopDecision::kKeepLooping; });
    const auto result = machine.Run(DeadLoopImage(), {}, 1000);
    ASSERT_TRUE(result.fault.has_value());
    EXPECT_EQ(result.fault->kind, FaultKind::kRunaway);
    EXPECT_EQ(result.instructions, 1001u) << "the instruction past the budget is where it stops";
    // Three instructions set up the frame and a pass takes eight, from lea to je including the two
    // in the callee, so 1000 instructions hold about 124 passes.
    EXPECT_GT(machine.cpu.DeadLoops().at(0).passes, 100u);
  }
}

TEST(ProcessorHooksTest, AStageIsBoundedByItsVirtualTimeAndAsTheLastResortByItsInstructions) {
  {
    SCOPED_TRACE("a spin loop that pauses: its virtual time runs out");
    BlobMachine machine;
    constexpr machine::Picoseconds kBound = 100 * machine::kPicosecondsPerMicrosecond;
    // The zero instruction bound does not end the run, so the virtual time is what stops it.
    machine.cpu.SetStageBounds(kBound, 0);
    const auto result = machine.Run(CodeImage({0xF3, 0x90, 0xEB, 0xFC}));  // pause; jmp back
    ASSERT_TRUE(result.fault.has_value());
    EXPECT_EQ(result.fault->kind, FaultKind::kRunaway);
    EXPECT_NE(result.fault->detail.find("of virtual time"), std::string::npos) << result.fault->detail;
    EXPECT_GT(machine.clock.Now(), kBound);
    EXPECT_LT(machine.clock.Now(), 2 * kBound) << "given up once the bound is passed";
  }
  {
    SCOPED_TRACE("a loop that touches nothing: its instructions run out");
    BlobMachine machine;
    // Neither nop nor jmp advances the virtual clock, so the one-second bound is never reached and
    // only the instruction bound can end this loop.
    machine.cpu.SetStageBounds(machine::kPicosecondsPerSecond, 500);
    const auto result = machine.Run(CodeImage({0x90, 0xEB, 0xFD}));  // nop; jmp back
    ASSERT_TRUE(result.fault.has_value());
    EXPECT_EQ(result.fault->kind, FaultKind::kRunaway);
    EXPECT_NE(result.fault->detail.find("500 instructions"), std::string::npos) << result.fault->detail;
    EXPECT_GE(result.instructions, 500u);
    // The stop may come a few instructions past the bound, unlike the call budget above, which is
    // checked to the exact instruction.
    EXPECT_LT(result.instructions, 510u);
  }
}

// Depth is found from stack bytes that no longer hold the fill pattern, not from ESP, which is
// back at its start by then. The return address is at top - 4 and the store at top - 4 - 0x100,
// hence 0x104. Moving ESP without the store would leave nothing to find at that depth.
TEST(ProcessorHooksTest, StackDepthIsMeasuredFromThePattern) {
  BlobMachine machine;
  const auto result = machine.Run(CodeImage({
      0x31, 0xC0,                          // xor eax, eax
      0x81, 0xEC, 0x00, 0x01, 0x00, 0x00,  // sub esp, 0x100
      0x89, 0x04, 0x24,                    // mov [esp], eax
      0x81, 0xC4, 0x00, 0x01, 0x00, 0x00,  // add esp, 0x100
      0xC3,                                // ret
  }));
  ASSERT_TRUE(result.Returned()) << result.fault->Describe();
  EXPECT_EQ(machine.cpu.Stack().DeepestUse(), 0x104u) << "the return address and the dword 0x100 below it";
  // Refilling up to the top also covers the return address's slot, so the measured depth falls to
  // zero.
  machine.cpu.Stack().Refill(machine.cpu.Stack().Top());
  EXPECT_EQ(machine.cpu.Stack().DeepestUse(), 0u);
}

TEST(ProcessorHooksTest, HooksCannotBeAddedOnceCodeHasRun) {
  BlobMachine machine;
  ASSERT_TRUE(machine.Run(CodeImage({0xC3})).Returned());
  EXPECT_THROW(machine.cpu.AddCodeHook(kBlobBase + 0x1000, [] {}), emulator::EmulatorError);
  // Loading an image also hooks its instructions, so it is refused after a run just as a single
  // hook is.
  EXPECT_THROW(machine.Load(CodeImage({0xC3})), emulator::EmulatorError);
}

TEST(ProcessorHooksTest, TheControllerWindowIsMemoryOfTheModelEvenForUnalignedAccesses) {
  BlobMachine machine;
  machine::ManagementController controller(machine.bus);
  // This setting goes from host to guest, while the dword at 0x2D goes from guest to host and
  // back, so both directions are covered.
  controller.SetSetting(0x275, 0x09);
  emulator::ControllerWindowDevice window(controller, machine.clock);
  // The guest code holds absolute addresses, such as 0xFE00002D for offset 0x2D, so its bytes must
  // change if the window's base does.
  machine.cpu.MapDevice(emulator::kControllerWindowBase, machine::ManagementController::kSettingsSize, window);
  const auto result = machine.Run(CodeImage({
      0xC7, 0x05, 0x2D, 0x00, 0x00, 0xFE, 0xEF, 0xBE, 0xAD, 0xDE,  // mov dword [window+0x2D], 0xDEADBEEF
      0x8B, 0x0D, 0x2D, 0x00, 0x00, 0xFE,                          // mov ecx, [window+0x2D]
      0x0F, 0xB6, 0x05, 0x75, 0x02, 0x00, 0xFE,                    // movzx eax, byte [window+0x275]
      0xC3,
  }));
  ASSERT_TRUE(result.Returned()) << result.fault->Describe();
  EXPECT_EQ(controller.Setting32(0x2D), 0xDEADBEEFu);
  EXPECT_EQ(machine.cpu.ReadRegisters().ecx, 0xDEADBEEFu);
  EXPECT_EQ(*result.value, 0x09u);
}

}  // namespace
}  // namespace vorel::test
