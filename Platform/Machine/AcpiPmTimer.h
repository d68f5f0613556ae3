// The ACPI power-management timer: a 24-bit or 32-bit counter at 3.579545 MHz of
// virtual time, read as a 32-bit port at offset 8 of the ACPI I/O block (0x408 on
// the default board). A 24-bit timer reads bits 24..31 as zero and wraps at 2^24;
// a 32-bit one wraps at 2^32.
#pragma once

#include <cstdint>
#include <optional>

#include "Hardware/AcpiPmTimer.h"
#include "Platform/Machine/PortBus.h"
#include "Platform/Machine/TickCount.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::machine {

class AcpiPmTimer : public PortDevice {
 public:
  static constexpr std::uint16_t kDefaultIoBase = 0x0400;
  static constexpr std::uint8_t kDefaultWidth = 24;

  // Claims the four bytes of the timer port at `ioBase` + 8; `width` is 24 or 32.
  AcpiPmTimer(PortBus& bus, const VirtualClock& clock, std::uint16_t ioBase = kDefaultIoBase,
              std::uint8_t width = kDefaultWidth);

  std::uint16_t Port() const { return port_; }

  // The count now.
  std::uint32_t Value() const;
  // The first moment at which the count has gone more than `ticks` past the
  // count it had at `time` (a moment from the last SetValue on); none for a dead
  // timer, or where that moment does not fit the clock.
  std::optional<Picoseconds> FirstPast(Picoseconds time, std::uint64_t ticks) const;
  // The count starts again from `value` (taken modulo 2^width) at this moment.
  void SetValue(std::uint32_t value);

  // A dead timer (one that the chipset does not decode or whose clock is stopped)
  // keeps reading the count at which it died.
  void SetDead(bool dead);
  bool Dead() const { return dead_; }

  std::uint32_t ReadPort(std::uint16_t port, AccessWidth width) override;
  void WritePort(std::uint16_t port, AccessWidth width, std::uint32_t value) override;

 private:
  const VirtualClock* clock_;  // a pointer, so a saved copy can be assigned back
  std::uint16_t port_;
  std::uint32_t mask_;
  std::uint32_t start_ = 0;
  Picoseconds epoch_;
  // The ticks since the epoch; a read changes only what it remembers of the last read.
  mutable TickCount ticks_;
  bool dead_ = false;
};

}  // namespace vorel::machine
