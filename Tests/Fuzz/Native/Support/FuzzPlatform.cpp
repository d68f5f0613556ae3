/*
 * Rebuilds the simulated machine and the module's global data for an input, then runs the module's
 * calls under measurement. Call reads the selectors, arms a deadline in file-level variables,
 * paints the stack, runs the callable and compares what it left. Meanwhile __wrap_CpuPause reads
 * those same variables at each pause hint, so calls must not nest: an inner one would disarm the
 * outer one's deadline.
 */
#include "Tests/Fuzz/Native/Support/FuzzPlatform.h"

#include <cstdio>
#include <cstring>

#include "Hardware/PciConfigMechanism.h"
#include "Hardware/RealTimeClock.h"
#include "Library/SystemTimeLib.h"
#include "Platform/Firmware/DiagnosticLog.h"
#include "Platform/Firmware/EventLogPpi.h"
#include "Platform/Firmware/PeiFoundation.h"
#include "Platform/Firmware/StatusCodeListener.h"
#include "Platform/Firmware/StatusCodeRelay.h"
#include "Tests/Support/ModuleImageData.h"
#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"

extern "C" VOID EFIAPI __real_CpuPause(VOID);

namespace vorel::fuzz {

namespace {

constexpr std::uint8_t kClockIndexKeptBit = 0x80;
// Bytes painted below the caller's frame: deeper than any call of the module
// goes, which the guard at the bottom of them shows after every call.
constexpr std::size_t kPaintedStack = 16 * 1024;
// Left unpainted just below PaintStack's frame address, so the store does not overwrite that
// function's own locals and saved registers.
constexpr std::size_t kPaintGap = 256;
constexpr std::size_t kPaintGuard = 1024;
// Multiplying by 0x01010101 repeats the byte in all four positions: 0xA5 gives 0xA5A5A5A5.
constexpr std::uint32_t kStackPaintWord = 0x01010101u * kStackPaint;

// The call's deadline, checked on every pause hint of the module.
const machine::VirtualClock* boundedClock = nullptr;
machine::Picoseconds deadline = 0;
const char* boundedCall = "";

// The time-zone record of the module's data, as the image carries it.
const TIME_ZONE_RECORD pristineTimeZone = TimeZoneRecord;

// Writes below this function's own frame, where the module's frames will lie, as
// one string store: no instrumented access, since nothing lives there. Gives the
// deepest painted word.
__attribute__((noinline, no_sanitize("address"))) volatile std::uint32_t* PaintStack() {
  // This must stay a function of its own: its frame sits where the next callee's frame will, so
  // the paint lies under that callee.
  auto* below = static_cast<std::uint8_t*>(__builtin_frame_address(0));
  auto* words = reinterpret_cast<volatile std::uint32_t*>(below - kPaintedStack);
  void* next = const_cast<std::uint32_t*>(words);
  std::size_t count = (kPaintedStack - kPaintGap) / sizeof(std::uint32_t);
  asm volatile("rep stosl" : "+D"(next), "+c"(count) : "a"(kStackPaintWord) : "memory");
  return words;
}

// Whether the deepest painted bytes are untouched: the call's frames stayed above them.
__attribute__((noinline, no_sanitize("address"))) bool StackGuardIntact(volatile std::uint32_t* deepest) {
  // Covers the lowest 1024 bytes, 256 words; the paint above them may be overwritten by the call.
  for (std::size_t index = 0; index < kPaintGuard / sizeof(std::uint32_t); index++) {
    if (deepest[index] != kStackPaintWord) {
      return false;
    }
  }
  return true;
}

void Check(bool holds, const char* call, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "%s: ", call);
    PropertyFails(what);
  }
}

}  // namespace

void PropertyFails(const char* what) {
  std::fprintf(stderr, "property does not hold: %s\n", what);
  __builtin_trap();
}

// The processor and the poll skip are built on the board before this body runs. The body then
// resets globals that outlive an input, so that one input does not carry over into the next.
FuzzPlatform::FuzzPlatform(const machine::BoardConfiguration& configuration, const PlatformFaults& faults)
    : board(configuration) {
  // The properties read the devices, never the list of accesses.
  board.bus.SetRecording(false);
  gPeiFoundationConfiguration = {};
  gPeiFoundationConfiguration.HandlerPpiAbsent = faults.handlerAbsent ? 1 : 0;
  test::RestoreModuleImageData();
  TimeZoneRecord = pristineTimeZone;
  Require(PeiFoundationStart() == EFI_SUCCESS, "the substitute Foundation starts");
  EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES);
  if (!faults.eventLogAbsent) {
    Require(EventLogInstall(PeiFoundationServicesPointer()) == EFI_SUCCESS, "the event-log PPI installs");
  }
  DiagnosticLogReset();
  StatusCodeRelaySetListener(StatusCodeListenerReceive);
  if (configuration.managementController.window == machine::ManagementControllerConfiguration::Window::kProbeFails) {
    probeDropping.emplace(board.managementController.ProbeBytes(), sizeof(std::uint32_t));
  }
  // The handler keeps this platform's address, which stays good because the platform owns the
  // processor and cannot be copied.
  cpu.deadLoopHandler = [this](volatile std::uint32_t* release, std::uint64_t) {
    deadLoopsReleased++;
    *release = 1;
  };
}

// The clock belongs to the board, which is destroyed next, so no later pause hint may reach it.
FuzzPlatform::~FuzzPlatform() { boundedClock = nullptr; }

// The order and widths fix the input's layout, 11 bytes in all; changing them gives saved inputs
// another meaning. The first field keeps its whole byte here, and SetSelectors masks it.
Selectors TakeSelectors(FuzzInput& input) {
  Selectors selectors;
  selectors.clockIndexBit7 = input.Take<std::uint8_t>();
  selectors.extendedBankIndex = input.Take<std::uint8_t>();
  selectors.pciAddress = input.Take<std::uint32_t>();
  selectors.superIoIndex = input.Take<std::uint8_t>();
  selectors.logicalDevice = input.Take<std::uint8_t>();
  selectors.settingsPage = input.Take<std::uint16_t>();
  selectors.interruptsEnabled = input.TakeFlag();
  return selectors;
}

void AddSetting32(machine::ManagementControllerConfiguration& configuration, std::uint32_t offset,
                  std::uint32_t value) {
  constexpr unsigned kBitsPerByte = 8;
  for (unsigned byte = 0; byte < sizeof value; byte++) {
    // Offset 0x10 with value 0x12345678 gives 0x78 at 0x10, 0x56 at 0x11, 0x34 at 0x12 and 0x12 at
    // 0x13.
    configuration.settings.emplace_back(offset + byte, static_cast<std::uint8_t>(value >> (kBitsPerByte * byte)));
  }
}

void FuzzPlatform::SetSelectors(const Selectors& selectors) {
  constexpr bool kInterruptsEnabled = true;
  board.bus.Write(RTC_INDEX_PORT, machine::AccessWidth::kByte, selectors.clockIndexBit7 & kClockIndexKeptBit,
                  kInterruptsEnabled);
  board.bus.Write(PCI_CONFIGURATION_ADDRESS_PORT, machine::AccessWidth::kDword, selectors.pciAddress,
                  kInterruptsEnabled);
  board.bus.ClearAccesses();
  board.cmosExtendedBank.SetIndex(selectors.extendedBankIndex);
  board.managementController.SetPortState(selectors.superIoIndex, selectors.logicalDevice, selectors.settingsPage);
  cpu.interruptsEnabled = selectors.interruptsEnabled;
}

Selectors FuzzPlatform::ReadSelectors() {
  // The values are positional, so their order must follow the struct's. The clock's lower index
  // bits are masked off because a call may leave them changed.
  return Selectors{static_cast<std::uint8_t>(board.realTimeClock.Index() & kClockIndexKeptBit),
                   board.cmosExtendedBank.Index(),
                   board.pciHostBridge.Address(),
                   board.managementController.Index(),
                   board.managementController.LogicalDevice(),
                   board.managementController.Page(),
                   cpu.interruptsEnabled};
}

std::uint32_t FuzzPlatform::Call(const char* what, machine::Picoseconds bound,
                                 const std::function<std::uint32_t()>& call) {
  // The later reading is compared with this one and not with the input, so a device that stores
  // only part of a written value still passes.
  const Selectors before = ReadSelectors();
  const machine::Picoseconds start = board.clock.Now();
  boundedClock = &board.clock;
  deadline = start + bound;
  boundedCall = what;
  // Kept directly before the call: another function run in between would leave its own bytes in
  // the paint.
  volatile std::uint32_t* const deepest = PaintStack();
  const std::uint32_t result = call();
  // Disarmed before the checks, so that pauses outside a call are not held to an old deadline.
  boundedClock = nullptr;
  Check(StackGuardIntact(deepest), what, "the call stays above the deepest painted bytes");
  // Catches an overrun after the last pause hint, or in a call that makes none; ending exactly on
  // the bound passes.
  Check(board.clock.Now() - start <= bound, what, "the call ends within its virtual-time bound");
  const Selectors after = ReadSelectors();
  Check(after.clockIndexBit7 == before.clockIndexBit7, what, "bit 7 of the clock's index port is kept");
  Check(after.extendedBankIndex == before.extendedBankIndex, what, "the extended bank's index is restored");
  Check(after.pciAddress == before.pciAddress, what, "the PCI address register 0xCF8 is restored");
  Check(after.superIoIndex == before.superIoIndex, what, "the super-I/O index port is restored");
  Check(after.logicalDevice == before.logicalDevice, what, "the selected logical device is restored");
  Check(after.settingsPage == before.settingsPage, what, "the settings page of device 0x0B is restored");
  Check(after.interruptsEnabled == before.interruptsEnabled, what, "the interrupt flag is restored");
  return result;
}

std::uint32_t FuzzPlatform::StartModule() {
  // The bound comes to 3 * 200.02 ms + 60 ms = 660.06 ms of virtual time.
  return Call("start-up", kStartUpBound, [] {
    return static_cast<std::uint32_t>(PeimEntryPoint(nullptr, PeiFoundationServicesPointer()));
  });
}

}  // namespace vorel::fuzz

using vorel::fuzz::boundedCall;
using vorel::fuzz::boundedClock;
using vorel::fuzz::deadline;

// Every spin loop of the module gives the pause hint, so a loop that outlasts
// its call's bound is caught here instead of hanging the fuzzer; its idle passes
// are skipped here too.
extern "C" VOID EFIAPI __wrap_CpuPause(VOID) {
  __real_CpuPause();
  // The skip runs before the check and does not step past the deadline, so the pass that crosses
  // it is a real one. Outside a bounded call the limit is the largest value.
  vorel::fuzz::PollSkip::Paused(boundedClock != nullptr ? deadline : UINT64_MAX);
  if (boundedClock != nullptr && boundedClock->Now() > deadline) {
    std::fprintf(stderr, "%s: at %llu ps: ", boundedCall, static_cast<unsigned long long>(boundedClock->Now()));
    vorel::fuzz::PropertyFails("the call ends within its virtual-time bound (it spins past it)");
  }
}
