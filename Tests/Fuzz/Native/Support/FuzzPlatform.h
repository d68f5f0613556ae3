// The platform a native fuzz target runs the module on, made anew for every
// input: the whole board, the host processor, the substitute Foundation with the
// event-log PPI and the status-code listener, and the module's data as its image
// carries it. Around each call of the module it checks the properties every
// target shares:
//   - the call ends within its virtual-time bound (every pause hint is checked,
//     so a spin loop ends as a failure instead of a hang);
//   - the selectors are as the module's rules leave them: bit 7 of the clock's
//     index port, the extended bank's index, 0xCF8, the super-I/O index, logical
//     device and page, and the interrupt flag;
//   - the stack below the caller is painted first, so a byte of a record that
//     came from the frame and not from the module's inputs shows as the paint.
// A property that does not hold is reported on stderr and ends the process with
// a trap, which libFuzzer keeps as a crash with its input.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/HostCpu/HostProcessor.h"
#include "Platform/HostCpu/StoreDroppingWindow.h"
#include "Platform/Machine/Board.h"
#include "Platform/Machine/VirtualClock.h"
#include "Tests/Fuzz/Native/Support/FuzzInput.h"
#include "Tests/Fuzz/Native/Support/PollSkip.h"

namespace vorel::fuzz {

// What the painted stack holds: a byte no record field of these inputs needs.
inline constexpr std::uint8_t kStackPaint = 0xA5;

// The longest a call may take: each wait for the clock's update is at most
// 10,001 delays of 10 us, each with its read of register A and the pauses of the
// delay; the counter's calibration at most 10 ms of a 10 GHz counter.
inline constexpr machine::Picoseconds kPicosecondsPerMillisecond = 1000 * machine::kPicosecondsPerMicrosecond;
inline constexpr machine::Picoseconds kClockWaitBound = 10001 * 20 * machine::kPicosecondsPerMicrosecond;
// The start-up makes at most three clock waits and one calibration; a report one
// wait; the rest of either is a few hundred port accesses and messages.
inline constexpr machine::Picoseconds kStartUpBound = 3 * kClockWaitBound + 60 * kPicosecondsPerMillisecond;
inline constexpr machine::Picoseconds kCallBound = kClockWaitBound + 10 * kPicosecondsPerMillisecond;

struct PlatformFaults {
  bool handlerAbsent = false;
  bool eventLogAbsent = false;
};

struct Selectors {
  std::uint8_t clockIndexBit7;
  std::uint8_t extendedBankIndex;
  std::uint32_t pciAddress;
  std::uint8_t superIoIndex;
  std::uint8_t logicalDevice;
  std::uint16_t settingsPage;
  bool interruptsEnabled;
  bool operator==(const Selectors&) const = default;
};

// Selectors as an input gives them.
Selectors TakeSelectors(FuzzInput& input);

// Adds four settings bytes, the first the least significant, after those the
// configuration has. Settings go in before the platform is made: once a window
// whose probe fails drops stores, every store to its page costs two traps.
void AddSetting32(machine::ManagementControllerConfiguration& configuration, std::uint32_t offset,
                  std::uint32_t value);

class FuzzPlatform {
 public:
  explicit FuzzPlatform(const machine::BoardConfiguration& configuration = {}, const PlatformFaults& faults = {});
  ~FuzzPlatform();
  FuzzPlatform(const FuzzPlatform&) = delete;
  FuzzPlatform& operator=(const FuzzPlatform&) = delete;

  // Sets the selectors as earlier firmware left them; the bus forgets the accesses.
  void SetSelectors(const Selectors& selectors);
  Selectors ReadSelectors();

  // Runs `call` on a painted stack within `bound` of virtual time and checks that
  // it leaves the selectors as they were; returns what the call returned.
  std::uint32_t Call(const char* what, machine::Picoseconds bound, const std::function<std::uint32_t()>& call);

  // The module's start-up, as the Foundation calls it.
  std::uint32_t StartModule();

  machine::Board board;
  hostcpu::HostProcessor cpu{board.bus, board.clock, board.tsc};
  PollSkip pollSkip{board, cpu};
  // A window whose probe fails drops the module's stores to the probe location.
  std::optional<hostcpu::StoreDroppingWindow> probeDropping;
  // Dead-loop passes released (an assertion action of a dead loop returns at once).
  std::uint64_t deadLoopsReleased = 0;
};

// Reports a property that does not hold and ends the process with a trap.
[[noreturn]] void PropertyFails(const char* what);
inline void Require(bool holds, const char* what) {
  if (!holds) {
    PropertyFails(what);
  }
}

}  // namespace vorel::fuzz
