// A call paused by a hook, saved, and resumed as often as wanted from the same
// point, on a hand-made image.
#include <gtest/gtest.h>

#include "Platform/Emulator/EmulatorError.h"
#include "Tests/Emulator/BlobMachine.h"

namespace vorel::test {
namespace {

constexpr std::uint32_t kPauseOffset = 7;  // the nop, after two instructions
constexpr std::uint64_t kBeforeThePause = 2;
constexpr std::uint64_t kWholeCall = 6;
constexpr std::uint32_t kReturnOffset = 13;  // the ret

// eax = 1, out; nop (the pause); eax += 2, out; ret.
TestImage PausingImage() {
  return CodeImage({
      0xB8, 0x01, 0x00, 0x00, 0x00,  // mov eax, 1
      0xE6, 0x70,                    // out 0x70, al
      0x90,                          // nop: paused here
      0x83, 0xC0, 0x02,              // add eax, 2
      0xE6, 0x70,                    // out 0x70, al
      0xC3,                          // ret
  });
}

// The pausing image loaded, its port latched, and the nop hooked to pause the
// first call that reaches it; a resumed call runs on past it.
class PausedCallTest : public ::testing::Test {
 protected:
  PausedCallTest() : image(machine.Load(PausingImage())) {
    machine.bus.Claim(0x70, 0x70, latch);
    machine.cpu.AddCodeHook(image.entry + kPauseOffset, [this] {
      if (pause) {
        pause = false;
        machine.cpu.PauseCall();
      }
    });
  }

  BlobMachine machine;
  Latch latch;
  const emulator::LoadedImage& image;
  bool pause = true;
};

TEST_F(PausedCallTest, APausedCallResumesFromItsSnapshotAsOftenAsAsked) {
  const emulator::CallResult paused = machine.cpu.Call(image.entry, {}, kBlobBudget);
  ASSERT_TRUE(paused.paused);
  EXPECT_FALSE(paused.Returned());
  EXPECT_EQ(paused.instructions, kBeforeThePause) << "the hooked instruction has not run";
  EXPECT_EQ(latch.value, 1u);
  const emulator::ProcessorSnapshot snapshot = machine.cpu.Save();

  for (int resumed = 0; resumed < 2; resumed++) {
    SCOPED_TRACE(resumed);
    const emulator::CallResult finished = machine.cpu.Resume();
    ASSERT_TRUE(finished.Returned()) << finished.fault->Describe();
    EXPECT_EQ(*finished.value, 3u) << "eax as the pause left it, then the rest of the call";
    EXPECT_EQ(machine.cpu.Counters().instructions, kWholeCall);
    EXPECT_EQ(latch.value, 3u);
    latch.value = 1;
    machine.cpu.Restore(snapshot);
  }
}

TEST_F(PausedCallTest, ASnapshotKeepsItsCallsBudgetWhateverRanSince) {
  ASSERT_TRUE(machine.cpu.Call(image.entry, {}, kWholeCall).paused) << "a budget of the whole call, no more";
  const emulator::ProcessorSnapshot snapshot = machine.cpu.Save();

  // Another call, of the lone ret, on a budget of that one instruction.
  const emulator::CallResult other = machine.cpu.Call(image.entry + kReturnOffset, {}, 1);
  ASSERT_TRUE(other.Returned()) << other.fault->Describe();

  machine.cpu.Restore(snapshot);
  const emulator::CallResult finished = machine.cpu.Resume();
  ASSERT_TRUE(finished.Returned()) << finished.fault->Describe();
  EXPECT_EQ(*finished.value, 3u);
  EXPECT_EQ(machine.cpu.Counters().instructions, kWholeCall) << "the paused call's budget, exactly spent";
}

TEST_F(PausedCallTest, OnlyAPausedCallIsSavedAndASnapshotGoesBackToItsOwnProcessor) {
  EXPECT_THROW(machine.cpu.Save(), emulator::EmulatorError) << "nothing has run";
  EXPECT_THROW(machine.cpu.Resume(), emulator::EmulatorError);
  ASSERT_TRUE(machine.cpu.Call(image.entry, {}, kBlobBudget).paused);

  BlobMachine other;
  other.Load(PausingImage());
  EXPECT_THROW(other.cpu.Restore(machine.cpu.Save()), emulator::EmulatorError);
}

}  // namespace
}  // namespace vorel::test
