// A spin on the time-stamp counter whose pass loads from an address that grows
// with the count: skipped, it ends where the run with every pass ends, with the
// same counts and virtual time, also when probes far ahead load from unmapped
// memory (a probe that meets a fault gives up, and the pass runs).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Tests/Emulator/BlobMachine.h"

namespace vorel::test {
namespace {

// Reads the counter until its low half reaches the argument; each pass loads
// the dword at kBlobBase + (count >> 8), which is mapped (the image's two pages)
// while the count stays below 0x200000.
const std::vector<std::uint8_t> kSpinLoadingByCount = {
    0x8B, 0x5C, 0x24, 0x04,              // mov ebx, [esp+4]
    0x0F, 0x31,                          // spin: rdtsc
    0x89, 0xC2,                          // mov edx, eax
    0xC1, 0xEA, 0x08,                    // shr edx, 8
    0x8B, 0x92, 0x00, 0x00, 0x30, 0x00,  // mov edx, [edx + kBlobBase]
    0xF3, 0x90,                          // pause
    0x39, 0xD8,                          // cmp eax, ebx
    0x72, 0xED,                          // jb spin
    0xC3,                                // ret
};
static_assert(kBlobBase == 0x00300000);

struct SpinRun {
  emulator::CallResult result;
  emulator::ProcessorCounters counters;
  machine::Picoseconds time = 0;
};

SpinRun RunSpin(std::uint32_t mark, bool skipping) {
  BlobMachine machine;
  machine.cpu.SetSpinSkipping(skipping);
  SpinRun run;
  run.result = machine.Run(CodeImage(kSpinLoadingByCount), {mark}, 1000000);
  run.counters = machine.cpu.Counters();
  run.time = machine.clock.Now();
  return run;
}

TEST(SpinProbeTest, ASkippedSpinEndsWhereTheRunWithEveryPassEnds) {
  struct Case {
    const char* name;
    std::uint32_t mark;
  };
  // A pass is 60 ns, 120 counts: the search gallops to 16,384 passes, then to
  // 32,768, whose count (3,932,160) is past the mapped pages.
  const Case cases[] = {
      {"every probe inside the mapped pages", 500000},
      {"far probes load from unmapped memory", 2000000},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const SpinRun skipped = RunSpin(row.mark, true);
    const SpinRun everyPass = RunSpin(row.mark, false);
    ASSERT_TRUE(everyPass.result.Returned()) << everyPass.result.fault->Describe();
    ASSERT_TRUE(skipped.result.Returned()) << skipped.result.fault->Describe();
    EXPECT_GE(*everyPass.result.value, row.mark);
    EXPECT_EQ(*skipped.result.value, *everyPass.result.value);
    EXPECT_EQ(skipped.result.instructions, everyPass.result.instructions);
    EXPECT_EQ(skipped.counters.instructions, everyPass.counters.instructions);
    EXPECT_EQ(skipped.counters.tscReads, everyPass.counters.tscReads);
    EXPECT_EQ(skipped.counters.pauses, everyPass.counters.pauses);
    EXPECT_EQ(skipped.time, everyPass.time);
  }
}

}  // namespace
}  // namespace vorel::test
