#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Guid/ModuleGuids.h"
#include "Library/TscDelayLib.h"
#include "Pi/Hob.h"
#include "Tests/Support/FirmwareFixture.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {
namespace {

using machine::AccessDirection;
using machine::kPicosecondsPerMicrosecond;
using machine::kPicosecondsPerNanosecond;
using machine::Picoseconds;
using Texts = std::vector<std::string>;

constexpr std::uint16_t kTimerPort = 0x408;
constexpr std::uint32_t kTimerMask = 0xFFFFFF;

bool IsTimerRead(const machine::PortAccess& access) {
  return access.operation.port == kTimerPort && access.operation.direction == AccessDirection::kRead;
}

std::vector<std::uint32_t> TimerReads(const machine::PortBus& bus) {
  std::vector<std::uint32_t> values;
  for (const machine::PortAccess& access : bus.Accesses()) {
    if (IsTimerRead(access)) {
      values.push_back(access.operation.value);
    }
  }
  return values;
}

std::vector<const EFI_HOB_GENERIC_HEADER*> FrequencyHobs(const NativeFirmware& firmware) {
  std::vector<const EFI_HOB_GENERIC_HEADER*> found;
  for (const EFI_HOB_GENERIC_HEADER* hob : firmware.Hobs()) {
    if (hob->HobType == EFI_HOB_TYPE_GUID_EXTENSION &&
        std::memcmp(&reinterpret_cast<const EFI_HOB_GUID_TYPE*>(hob)->Name, &gTscFrequencyHobGuid, sizeof(EFI_GUID)) == 0) {
      found.push_back(hob);
    }
  }
  return found;
}

std::uint64_t FrequencyIn(const EFI_HOB_GENERIC_HEADER* hob) {
  std::uint64_t frequency = 0;
  std::memcpy(&frequency, reinterpret_cast<const std::uint8_t*>(hob) + sizeof(EFI_HOB_GUID_TYPE), sizeof frequency);
  return frequency;
}

// A frequency HOB as an earlier module leaves it, made through the Foundation's CreateHob.
void LeaveFrequencyHob(NativeFirmware& firmware, std::uint64_t frequency, UINT16 length = 32) {
  VOID* hob = nullptr;
  ASSERT_EQ(firmware.Services().CreateHob(firmware.ServicesPointer(), EFI_HOB_TYPE_GUID_EXTENSION, length, &hob), EFI_SUCCESS);
  std::memcpy(&static_cast<EFI_HOB_GUID_TYPE*>(hob)->Name, &gTscFrequencyHobGuid, sizeof(EFI_GUID));
  std::memcpy(static_cast<std::uint8_t*>(hob) + sizeof(EFI_HOB_GUID_TYPE), &frequency, sizeof frequency);
  // Whatever a longer HOB carries after the frequency reads as zero.
  const std::size_t used = sizeof(EFI_HOB_GUID_TYPE) + sizeof frequency;
  if (length > used) {
    std::memset(static_cast<std::uint8_t*>(hob) + used, 0, length - used);
  }
}

class TscDelayLibTest : public BoardTest {
 protected:
  NativeFirmware firmware;
};

TEST_F(TscDelayLibTest, TheFirstDelayMeasuresOnceAndKeepsTheFrequencyInOneHob) {
  EXPECT_EQ(DelayMicroseconds(10), 10u);

  const std::size_t timerReads = TimerReads(machine.bus).size();
  EXPECT_GT(timerReads, 900u);  // a millisecond of reads at about one microsecond each
  const auto hobs = FrequencyHobs(firmware);
  ASSERT_EQ(hobs.size(), 1u);
  std::array<std::uint8_t, 24> header;
  std::memcpy(header.data(), hobs[0], header.size());
  std::array<std::uint8_t, 24> expected{0x04, 0x00, 0x20, 0x00};
  std::copy_n(header.begin() + 4, 4, expected.begin() + 4);  // Reserved, as the Foundation leaves it
  std::memcpy(expected.data() + 8, &gTscFrequencyHobGuid, sizeof(EFI_GUID));
  EXPECT_EQ(header, expected);
  // 3580 timer ticks are 1000.1 us; the reads around them add about a microsecond.
  EXPECT_NEAR(static_cast<double>(FrequencyIn(hobs[0])), 2.0e9, 2.0e9 * 0.003);

  EXPECT_EQ(DelayMicroseconds(10), 10u);
  EXPECT_EQ(TimerReads(machine.bus).size(), timerReads);
  EXPECT_EQ(FrequencyHobs(firmware).size(), 1u);
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(TscDelayLibTest, AnEarlierModulesHobIsUsedWithoutReadingTheTimer) {
  LeaveFrequencyHob(firmware, 1000000000);
  const std::uint64_t before = machine.tsc.Read();

  EXPECT_EQ(DelayMicroseconds(10), 10u);

  EXPECT_TRUE(machine.bus.Accesses().empty());
  // 10 us at 1 GHz is 10,000 ticks past the first read (20 ns = 40 ticks later);
  // each further read and pause is 120 ticks of the 2 GHz counter.
  const std::uint64_t target = before + 40 + 10000;
  EXPECT_GT(machine.tsc.Read(), target);
  EXPECT_LE(machine.tsc.Read(), target + 120);
  EXPECT_EQ(FrequencyHobs(firmware).size(), 1u);
}

TEST_F(TscDelayLibTest, TicksAreTheFrequencyTimesMicrosecondsOverAMillionTruncated) {
  // At 50 MHz a counter read is one tick and a pause two, so each row's end is exact.
  struct Case {
    const char* name;
    std::uint64_t frequency;
    std::uint32_t microseconds;
    std::uint64_t ticksSpent;  // from before the call to the last read
    std::uint64_t pauses;
  };
  const Case cases[] = {
      // Start read at 1, target 20,001, reads at 2, 5, ... up to the first past it.
      {"10 us at 2 GHz is 20,000 ticks", 2000000000, 10, 20003, 6667},
      {"1 us at 999,999 Hz is 0 ticks", 999999, 1, 2, 0},
      {"0 us", 2000000000, 0, 2, 0},
      // Target 2: the read of 2 is not past it, the read of 5 is.
      {"1 us at 1 MHz is 1 tick and waits past it", 1000000, 1, 5, 1},
      // 2,999,997 / 1,000,000 is 2 ticks; dividing the frequency first would give 0.
      {"3 us at 999,999 Hz multiplies before it divides", 999999, 3, 5, 1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    firmware.Reboot();
    LeaveFrequencyHob(firmware, row.frequency);
    machine.tsc.SetHertz(50000000);
    const std::uint64_t before = machine.tsc.Read();
    const std::uint64_t pausesBefore = machine.cpu.pauses;

    EXPECT_EQ(DelayMicroseconds(row.microseconds), row.microseconds);

    EXPECT_EQ(machine.tsc.Read() - before, row.ticksSpent);
    EXPECT_EQ(machine.cpu.pauses - pausesBefore, row.pauses);
  }
}

TEST_F(TscDelayLibTest, TheFrequencyIsTheEightBytesAfterTheHeaderOfTheFirstHobWithTheName) {
  // At 50 MHz a counter read is one tick and a pause two: 1 us at 1 MHz spends 5
  // ticks, at 5 MHz 8 (target 6: reads at 2 and 5 are not past it, 8 is).
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint64_t, UINT16>> hobs;  // (frequency, HobLength), in list order
    std::uint64_t ticksSpent;
  };
  const Case cases[] = {
      {"two HOBs: the first is used", {{1000000, 32}, {5000000, 32}}, 5},
      {"two HOBs the other way round", {{5000000, 32}, {1000000, 32}}, 8},
      {"a longer HOB: its length is not looked at", {{5000000, 48}}, 8},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    firmware.Reboot();
    for (const auto& [frequency, length] : row.hobs) {
      LeaveFrequencyHob(firmware, frequency, length);
    }
    machine.tsc.SetHertz(50000000);
    machine.bus.ClearAccesses();
    const std::uint64_t before = machine.tsc.Read();

    EXPECT_EQ(DelayMicroseconds(1), 1u);

    EXPECT_EQ(machine.tsc.Read() - before, row.ticksSpent);
    EXPECT_TRUE(machine.bus.Accesses().empty()) << "nothing measured";
    EXPECT_EQ(FrequencyHobs(firmware).size(), row.hobs.size()) << "no HOB added";
  }
}

TEST_F(TscDelayLibTest, AFailedHobCreationUsesTheMeasurementAndMeasuresAgainNextTime) {
  firmware.Configuration().CreateHobStatus = EFI_OUT_OF_RESOURCES;

  DelayMicroseconds(10);
  const std::size_t firstReads = TimerReads(machine.bus).size();
  DelayMicroseconds(10);

  EXPECT_GT(firstReads, 0u);
  EXPECT_GT(TimerReads(machine.bus).size(), 2 * firstReads - 10);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), (Texts{"Hob != ((void *) 0)", "Hob != ((void *) 0)"}));
  EXPECT_TRUE(FrequencyHobs(firmware).empty());
}

class TscCalibrationOnBoardTest : public ::testing::Test {
 protected:
  static machine::BoardConfiguration Timer(std::uint32_t start, bool dead) {
    machine::BoardConfiguration configuration;
    configuration.pmTimerStart = start;
    configuration.pmTimerDead = dead;
    return configuration;
  }
};

TEST_F(TscCalibrationOnBoardTest, ATimerStartingAt0xFFFF00WaitsThroughTheWrap) {
  NativeBoard machine(Timer(0xFFFF00, false));

  const std::uint64_t frequency = MeasureTscFrequency();

  const std::vector<std::uint32_t> reads = TimerReads(machine.bus);
  ASSERT_GE(reads.size(), 3u);
  const std::uint32_t start = reads.front();
  EXPECT_GE(start, 0xFFFF00u);
  for (std::size_t read = 1; read + 1 < reads.size(); read++) {
    ASSERT_LE((reads[read] - start) & kTimerMask, 3579u) << "read " << read << " ended nothing";
  }
  EXPECT_GE((reads.back() - start) & kTimerMask, 3580u);
  EXPECT_GE(reads.back(), 0xCFCu);
  EXPECT_LT(reads.back(), 0xD10u);  // just after the wrap, not a lap later
  EXPECT_NEAR(static_cast<double>(frequency), 2.0e9, 2.0e9 * 0.003);
}

TEST_F(TscCalibrationOnBoardTest, ADeadTimerEndsTheMeasurementWithinItsBudget) {
  NativeBoard machine(Timer(0x1234, true));
  NativeFirmware firmware;

  EXPECT_EQ(DelayMicroseconds(10), 10u);

  // 100,000,000 ticks of the 2 GHz counter are 50 ms; the counter is then taken
  // to run at 10 GHz, the highest plausible rate, so delays last at least as asked.
  EXPECT_GE(machine.clock.Now(), 50000 * kPicosecondsPerMicrosecond);
  EXPECT_LT(machine.clock.Now(), 51000 * kPicosecondsPerMicrosecond);
  const auto hobs = FrequencyHobs(firmware);
  ASSERT_EQ(hobs.size(), 1u);
  EXPECT_EQ(FrequencyIn(hobs[0]), 10000000000ull);

  const std::size_t reads = TimerReads(machine.bus).size();
  const Picoseconds before = machine.clock.Now();
  DelayMicroseconds(10);
  EXPECT_EQ(TimerReads(machine.bus).size(), reads);
  EXPECT_GE(machine.clock.Now() - before, 10 * kPicosecondsPerMicrosecond);
}

// A timer port that answers a script of values and may let time pass on a read.
// Past the script's end it repeats the first value: a timer that never gets past.
class ScriptedTimer : public machine::PortDevice {
 public:
  struct Step {
    std::uint32_t value;
    Picoseconds advance = 0;
  };

  explicit ScriptedTimer(machine::VirtualClock& clock) : clock_(clock) {}

  void Load(std::vector<Step> steps) {
    steps_ = std::move(steps);
    reads = 0;
  }

  std::uint32_t ReadPort(std::uint16_t, machine::AccessWidth) override {
    const Step step = reads < steps_.size() ? steps_[reads] : Step{steps_.front().value};
    reads++;
    clock_.Advance(step.advance);
    return step.value;
  }
  void WritePort(std::uint16_t, machine::AccessWidth, std::uint32_t) override {}

  std::size_t reads = 0;

 private:
  machine::VirtualClock& clock_;
  std::vector<Step> steps_;
};

class TscMeasurementTest : public MachineTest {
 protected:
  TscMeasurementTest() { machine.bus.Claim(kTimerPort, kTimerPort + 3, timer); }

  ScriptedTimer timer{machine.clock};
};

TEST_F(TscMeasurementTest, TheWaitEndsAtTheFirstReadStrictlyPastTheInterval) {
  constexpr std::uint32_t kHalfRange = 0x800000;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> values;
  };
  const Case cases[] = {
      {"start + 3579 keeps waiting", {0x100, 0x100 + 3579, 0x100 + 3579, 0x100 + 3580}},
      {"start + 3580 or later ends it", {0x100, 0x100 + 3000, 0x100 + 4000}},
      {"across the wrap", {0xFFFF00, 0xFFFFFF, 0x000CFB, 0x000CFC}},
      {"bits 24..31 play no part", {0xAB000100, 0x00000100 + 3579, 0xFF000100 + 3580}},
      {"2^23 past the interval still counts as past", {0x100, 0x100 + 3579 + kHalfRange}},
      {"one tick more reads as not yet", {0x100, 0x100 + 3579 + kHalfRange + 1, 0x100 + 3580}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<ScriptedTimer::Step> steps;
    for (const std::uint32_t value : row.values) {
      steps.push_back({value});
    }
    timer.Load(steps);
    const std::uint64_t pausesBefore = machine.cpu.pauses;

    MeasureTscFrequency();

    EXPECT_EQ(timer.reads, row.values.size());
    // No pause before the first read of the wait; one before each later read.
    EXPECT_EQ(machine.cpu.pauses - pausesBefore, row.values.size() - 2);
  }
}

TEST_F(TscMeasurementTest, TwoMillionTicksOfTheIntervalAreTwoGigahertz) {
  // Between the two counter reads: the timer's port cycle, what the timer lets
  // pass, and the second counter read; together exactly 1 ms of the 2 GHz counter.
  const Picoseconds stall = 1000 * kPicosecondsPerMicrosecond - machine::InstructionCosts::kPortAccess -
                            machine::InstructionCosts::kTscRead;
  timer.Load({{0x10}, {0x10 + 3580, stall}});

  EXPECT_EQ(MeasureTscFrequency(), 2000000000u);
  EXPECT_EQ(machine.cpu.pauses, 0u);
}

}  // namespace
}  // namespace vorel::test
