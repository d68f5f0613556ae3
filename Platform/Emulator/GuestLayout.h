// Where things lie in the emulated machine's 32-bit address space. The first
// 64 KiB stay unmapped so that a null pointer, or a small offset from one, faults.
#pragma once

#include <cstdint>

namespace vorel::emulator {

inline constexpr std::uint32_t kGuestPageSize = 0x1000;
inline constexpr std::uint32_t kNullGuardSize = 0x00010000;

// One page holding HLT; every call from the host returns here, and reaching it
// ends the call.
inline constexpr std::uint32_t kReturnTrapAddress = 0x00010000;

// Host-written blocks the firmware reads (configuration, reports, payloads) and
// the results it writes back.
inline constexpr std::uint32_t kExchangeBase = 0x00020000;
inline constexpr std::uint32_t kExchangeSize = 0x00040000;

inline constexpr std::uint32_t kStackBase = 0x00080000;
inline constexpr std::uint32_t kStackSize = 0x00020000;
inline constexpr std::uint32_t kStackTop = kStackBase + kStackSize;

inline constexpr std::uint32_t kFirmwareImageBase = 0x00100000;
// Not the module's preferred base, so its base relocations are exercised.
inline constexpr std::uint32_t kModuleImageBase = 0x00200000;

// The management controller's settings window, far above RAM.
inline constexpr std::uint32_t kControllerWindowBase = 0xFE000000;

static_assert(kReturnTrapAddress >= kNullGuardSize);
static_assert(kExchangeBase >= kReturnTrapAddress + kGuestPageSize);
static_assert(kStackBase >= kExchangeBase + kExchangeSize);
static_assert(kFirmwareImageBase >= kStackTop);
static_assert((kExchangeBase | kExchangeSize | kStackBase | kStackSize | kFirmwareImageBase | kModuleImageBase) %
                  kGuestPageSize ==
              0);

inline constexpr std::uint32_t RoundUpToPage(std::uint32_t size) {
  return (size + kGuestPageSize - 1) & ~(kGuestPageSize - 1);
}

}  // namespace vorel::emulator
