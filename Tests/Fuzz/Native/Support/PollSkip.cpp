/*
 * Tracks the module's delay and calibration loops and moves the virtual clock over passes that
 * cannot end them. The wrappers at the end report to the live PollSkip, found through one static
 * pointer: a delay opens, the frequency call inside it yields its ticks, and the next counter read
 * fixes its target. The pause hint then triggers the skip, once per loop, from moments the
 * simulated timer and counter predict.
 */
#include "Tests/Fuzz/Native/Support/PollSkip.h"

#include <algorithm>

#include "Hardware/AcpiPmTimer.h"
#include "Library/ProcessorInstructions.h"
#include "Library/TscDelayLib.h"

namespace vorel::fuzz {

namespace {

using machine::InstructionCosts;
using machine::Picoseconds;

constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;
constexpr std::uint64_t kNever = UINT64_MAX;

// A delay's pass: a counter read and a pause; the calibration's: a timer read,
// a counter read and a pause.
constexpr Picoseconds kDelayPass = InstructionCosts::kTscRead + InstructionCosts::kPause;
constexpr Picoseconds kCalibrationPass = InstructionCosts::kPortAccess + kDelayPass;

PollSkip* current = nullptr;

}  // namespace

PollSkip::PollSkip(machine::Board& board, hostcpu::HostProcessor& cpu) : board_(board), cpu_(cpu) { current = this; }

PollSkip::~PollSkip() { current = nullptr; }

PollSkip* PollSkip::Current() { return current; }

void PollSkip::Paused(Picoseconds latest) {
  if (current != nullptr && current->skipping_) {
    current->Skip(latest);
  }
}

void PollSkip::DelayStarts(std::uint32_t microseconds) {
  delay_ = Delay{};
  delay_.running = true;
  delay_.microseconds = microseconds;
}

void PollSkip::DelayEnds() { delay_ = Delay{}; }

void PollSkip::FrequencyStarts() {
  calibration_ = Calibration{};
  calibration_.running = true;
}

void PollSkip::FrequencyEnds(std::uint64_t frequency) {
  calibration_ = Calibration{};
  // The delay's ticks, as the module reckons them: the product wraps at 64 bits.
  if (delay_.running && !delay_.ticks) {
    // At 1,234,567,891 Hz a 10 us delay is 12345 ticks, the fraction dropped.
    delay_.ticks = frequency * delay_.microseconds / kMicrosecondsPerSecond;
  }
}

void PollSkip::CounterRead(std::uint64_t count) {
  if (calibration_.running) {
    // A counter read before the timer's first read is not the loop's starting value and is passed
    // over.
    if (calibration_.timerStart && !calibration_.counterStart) {
      calibration_.counterStart = count;
    }
  } else if (delay_.ticks && !delay_.target) {
    delay_.target = count + *delay_.ticks;
  }
}

void PollSkip::PortRead(std::uint16_t port) {
  if (calibration_.running && !calibration_.timerStart && port == board_.acpiPmTimer.Port()) {
    calibration_.timerStart = board_.clock.Now();
  }
}

void PollSkip::Skip(Picoseconds latest) {
  if (calibration_.running) {
    // Without both starting values the loop's end is unknown; after one skip the remaining passes
    // must run for real.
    if (!calibration_.counterStart || calibration_.skipped) {
      return;
    }
    calibration_.skipped = true;
    // A pass ends the wait once the timer has gone a millisecond past its first
    // read, or the counter its budget past its own.
    const std::uint64_t timerPasses = PassesBefore(
        InstructionCosts::kPortAccess, kCalibrationPass,
        board_.acpiPmTimer.FirstPast(*calibration_.timerStart, ACPI_PM_TIMER_TICKS_PER_MILLISECOND));
    // Within a pass the counter is read after the timer, so its first read comes one counter read
    // later. Whichever limit is reached first ends the wait, hence the smaller number below.
    const std::uint64_t counterPasses =
        PassesBefore(InstructionCosts::kPortAccess + InstructionCosts::kTscRead, kCalibrationPass,
                     board_.tsc.FirstAbove(*calibration_.counterStart + kCalibrationTickBudget));
    Advance(std::min(timerPasses, counterPasses), kCalibrationPass, latest);
  } else if (delay_.target && !delay_.skipped) {
    delay_.skipped = true;
    Advance(PassesBefore(InstructionCosts::kTscRead, kDelayPass, board_.tsc.FirstAbove(*delay_.target)), kDelayPass,
            latest);
  }
}

std::uint64_t PollSkip::PassesBefore(Picoseconds firstRead, Picoseconds pass, std::optional<Picoseconds> end) const {
  if (!end) {
    return kNever;
  }
  const Picoseconds read = board_.clock.Now() + firstRead;
  // Rounds up: with reads at 100, 130 and 160 and the end at 160, (160 - 100 - 1) / 30 + 1 gives 2
  // passes that go on. The first test keeps the subtraction from going below zero.
  return *end <= read ? 0 : (*end - read - 1) / pass + 1;
}

void PollSkip::Advance(std::uint64_t passes, Picoseconds pass, Picoseconds latest) {
  const Picoseconds now = board_.clock.Now();
  // The last pass that goes on still runs, so the loop still goes round: its
  // jump back is the module's coverage too.
  passes = passes == 0 ? 0 : passes - 1;
  // Rounds down, so the clock stays at or before `latest`: with 100 ps left and passes of 30 ps,
  // at most 3 are skipped.
  passes = std::min(passes, latest < now ? 0 : (latest - now) / pass);
  board_.clock.Advance(passes * pass);
  // Skipped passes still count as pauses, so the total matches a run of every pass.
  cpu_.pauses += passes;
  passesSkipped_ += passes;
}

}  // namespace vorel::fuzz

using vorel::fuzz::PollSkip;

extern "C" {

UINT32 EFIAPI __real_DelayMicroseconds(IN UINT32 Microseconds);
UINT64 EFIAPI __real_TscFrequency(VOID);
UINT64 EFIAPI __real_CpuReadTsc(VOID);
UINT32 EFIAPI __real_CpuIoRead32(IN UINT16 Port);

UINT32 EFIAPI __wrap_DelayMicroseconds(IN UINT32 Microseconds) {
  PollSkip* skip = PollSkip::Current();
  if (skip != nullptr) {
    // Opened before the real call, because the counter reads that set the target happen inside it.
    skip->DelayStarts(Microseconds);
  }
  const UINT32 result = __real_DelayMicroseconds(Microseconds);
  if (skip != nullptr) {
    skip->DelayEnds();
  }
  return result;
}

UINT64 EFIAPI __wrap_TscFrequency(VOID) {
  PollSkip* skip = PollSkip::Current();
  if (skip != nullptr) {
    skip->FrequencyStarts();
  }
  const UINT64 frequency = __real_TscFrequency();
  if (skip != nullptr) {
    skip->FrequencyEnds(frequency);
  }
  return frequency;
}

UINT64 EFIAPI __wrap_CpuReadTsc(VOID) {
  const UINT64 count = __real_CpuReadTsc();
  if (PollSkip* skip = PollSkip::Current()) {
    skip->CounterRead(count);
  }
  return count;
}

UINT32 EFIAPI __wrap_CpuIoRead32(IN UINT16 Port) {
  // The read runs first, so PortRead notes the moment at which it is done.
  const UINT32 value = __real_CpuIoRead32(Port);
  if (PollSkip* skip = PollSkip::Current()) {
    skip->PortRead(Port);
  }
  return value;
}

}
