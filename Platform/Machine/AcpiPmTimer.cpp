#include "Platform/Machine/AcpiPmTimer.h"

#include <numeric>

namespace vorel::machine {

namespace {

constexpr std::uint16_t kPortBytes = 4;
constexpr unsigned kBitsPerByte = 8;
constexpr std::uint8_t kWideWidth = 32;
// 3,579,545 Hz and a picosecond second share only the factor 5: the rate in lowest terms.
constexpr std::uint64_t kTimerRateCommonFactor = std::gcd(std::uint64_t{ACPI_PM_TIMER_FREQUENCY}, kPicosecondsPerSecond);

}  // namespace

AcpiPmTimer::AcpiPmTimer(PortBus& bus, const VirtualClock& clock, std::uint16_t ioBase, std::uint8_t width)
    : clock_(&clock),
      port_(static_cast<std::uint16_t>(ioBase + ACPI_PM_TIMER_OFFSET)),
      mask_(width == kWideWidth ? 0xFFFFFFFFu : ACPI_PM_TIMER_24_BIT_MASK),
      epoch_(clock.Now()),
      ticks_(ACPI_PM_TIMER_FREQUENCY / kTimerRateCommonFactor, kPicosecondsPerSecond / kTimerRateCommonFactor) {
  bus.Claim(port_, static_cast<std::uint16_t>(port_ + kPortBytes - 1), *this);
}

std::uint32_t AcpiPmTimer::Value() const {
  if (dead_) {
    return start_;
  }
  const std::uint64_t ticks = ticks_.After(clock_->Now() - epoch_);
  return static_cast<std::uint32_t>((start_ + ticks) & mask_);
}

std::optional<Picoseconds> AcpiPmTimer::FirstPast(Picoseconds time, std::uint64_t ticks) const {
  if (dead_) {
    return std::nullopt;
  }
  return ticks_.FirstAbove(ticks_.After(time - epoch_) + ticks, epoch_);
}

void AcpiPmTimer::SetValue(std::uint32_t value) {
  start_ = value & mask_;
  epoch_ = clock_->Now();
}

void AcpiPmTimer::SetDead(bool dead) {
  // Freeze at, or run on from, the count of this moment.
  SetValue(Value());
  dead_ = dead;
}

std::uint32_t AcpiPmTimer::ReadPort(std::uint16_t port, AccessWidth) {
  // A narrower read takes its byte lane of the count.
  return Value() >> (kBitsPerByte * (port - port_));
}

void AcpiPmTimer::WritePort(std::uint16_t, AccessWidth, std::uint32_t) {
  // The timer is read-only; writes are ignored as the chipset ignores them.
}

}  // namespace vorel::machine
