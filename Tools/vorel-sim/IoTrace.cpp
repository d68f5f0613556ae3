#include "Tools/vorel-sim/IoTrace.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "Hardware/AcpiPmTimer.h"
#include "Hardware/CmosExtendedBank.h"
#include "Hardware/ManagementController.h"
#include "Hardware/PciConfigMechanism.h"
#include "Hardware/RealTimeClock.h"
#include "Platform/Machine/AcpiPmTimer.h"

namespace vorel::sim {

namespace {

constexpr std::string_view kWindowSpace = "window";
constexpr double kPicosecondsPerMicrosecond = 1e6;
constexpr unsigned kBitsPerByte = 8;
// The PCI data register is four ports wide: a narrower access may reach any of them.
constexpr std::uint32_t kPciDataPorts = 4;
constexpr std::uint16_t kAcpiTimerPort = machine::AcpiPmTimer::kDefaultIoBase + ACPI_PM_TIMER_OFFSET;

struct NamedPort {
  std::uint32_t first;
  std::uint32_t count;
  std::string_view name;
};

constexpr std::array kNamedPorts{
    NamedPort{RTC_INDEX_PORT, 1, "clock index"},
    NamedPort{RTC_DATA_PORT, 1, "clock data"},
    NamedPort{CMOS_EXTENDED_BANK_INDEX_PORT, 1, "extended bank index"},
    NamedPort{CMOS_EXTENDED_BANK_DATA_PORT, 1, "extended bank data"},
    NamedPort{PCI_CONFIGURATION_ADDRESS_PORT, 1, "PCI address"},
    NamedPort{PCI_CONFIGURATION_DATA_PORT, kPciDataPorts, "PCI data"},
    NamedPort{SUPER_IO_INDEX_PORT, 1, "super-I/O index"},
    NamedPort{SUPER_IO_DATA_PORT, 1, "super-I/O data"},
    NamedPort{kAcpiTimerPort, 1, "ACPI timer"},
};

// The widest name, so that the value column lines up.
constexpr std::size_t kTargetWidth = 19;
static_assert(std::all_of(kNamedPorts.begin(), kNamedPorts.end(),
                          [](const NamedPort& port) { return port.name.size() <= kTargetWidth; }));

}  // namespace

IoAccess PortTraceEntry(const machine::PortAccess& access) {
  return {access.time,
          "port",
          access.operation.port,
          static_cast<std::uint8_t>(access.operation.width),
          access.operation.direction == machine::AccessDirection::kWrite,
          access.operation.value};
}

std::vector<IoAccess> MergeByTime(std::vector<IoAccess> ports, const std::vector<IoAccess>& window) {
  ports.insert(ports.end(), window.begin(), window.end());
  std::stable_sort(ports.begin(), ports.end(),
                   [](const IoAccess& first, const IoAccess& second) { return first.picoseconds < second.picoseconds; });
  return ports;
}

std::string_view AccessTarget(const IoAccess& access) {
  if (access.space == kWindowSpace) {
    return "settings window";
  }
  for (const NamedPort& port : kNamedPorts) {
    if (access.address >= port.first && access.address < port.first + port.count) {
      return port.name;
    }
  }
  return "port";
}

std::string TraceLine(const IoAccess& access) {
  const double microseconds = static_cast<double>(access.picoseconds) / kPicosecondsPerMicrosecond;
  const std::string operation = fmt::format("{}{}", access.write ? "out" : "in", access.width * kBitsPerByte);
  const std::string address =
      access.space == kWindowSpace ? fmt::format("0x{:08X}", access.address) : fmt::format("0x{:04X}", access.address);
  return fmt::format("{:>12.3f} us  {:<6}  {:<5}  {:<10}  {:<{}}  {} 0x{:0{}X}", microseconds, access.space, operation,
                     address, AccessTarget(access), kTargetWidth, access.write ? "<-" : "->", access.value,
                     static_cast<int>(access.width) * 2);
}

}  // namespace vorel::sim
