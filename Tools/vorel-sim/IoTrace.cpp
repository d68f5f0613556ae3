/*
 * Turns raw port accesses into named trace entries and lays entries out as aligned text rows.
 * PortTraceEntry settles a port's name once, from the board's layout; AccessTarget later supplies
 * the words for window accesses and for ports left without a name. MergeByTime joins the two kinds
 * of access before they are shown, and TraceLine formats one row of the result.
 */
#include "Tools/vorel-sim/IoTrace.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "Hardware/AcpiPmTimer.h"
#include "Hardware/PciConfigMechanism.h"

namespace vorel::sim {

namespace {

constexpr std::string_view kWindowSpace = "window";
constexpr double kPicosecondsPerMicrosecond = 1e6;
constexpr unsigned kBitsPerByte = 8;
// The PCI data register is four ports wide: a narrower access may reach any of them.
constexpr std::uint32_t kPciDataPorts = 4;

struct NamedPort {
  std::uint32_t first;
  std::uint32_t count;
  std::string_view name;
};

// The names of the ports a board places, and the widest of them, so that the
// value column lines up.
constexpr std::string_view kClockIndex = "clock index";
constexpr std::string_view kClockData = "clock data";
constexpr std::string_view kBankIndex = "extended bank index";
constexpr std::string_view kBankData = "extended bank data";
constexpr std::string_view kPciAddress = "PCI address";
constexpr std::string_view kPciData = "PCI data";
constexpr std::string_view kSuperIoIndex = "super-I/O index";
constexpr std::string_view kSuperIoData = "super-I/O data";
constexpr std::string_view kAcpiTimer = "ACPI timer";
constexpr std::size_t kTargetWidth = 19;
// A name longer than the column would push the value out of line, so a new name has to fit in 19
// characters or kTargetWidth has to grow.
static_assert(std::max({kClockIndex.size(), kClockData.size(), kBankIndex.size(), kBankData.size(), kPciAddress.size(),
                        kPciData.size(), kSuperIoIndex.size(), kSuperIoData.size(), kAcpiTimer.size()}) <= kTargetWidth);

// The first matching range gives the name, so where a layout puts two registers on one port, the
// earlier entry wins. An empty view means that no entry matched.
std::string_view PortName(std::uint16_t port, const machine::BoardLayout& layout) {
  const std::array namedPorts{
      NamedPort{layout.clockIndexPort, 1, kClockIndex},
      NamedPort{layout.clockDataPort, 1, kClockData},
      NamedPort{layout.extendedBankIndexPort, 1, kBankIndex},
      NamedPort{layout.extendedBankDataPort, 1, kBankData},
      NamedPort{PCI_CONFIGURATION_ADDRESS_PORT, 1, kPciAddress},
      NamedPort{PCI_CONFIGURATION_DATA_PORT, kPciDataPorts, kPciData},
      NamedPort{layout.superIoIndexPort, 1, kSuperIoIndex},
      NamedPort{layout.superIoDataPort, 1, kSuperIoData},
      NamedPort{static_cast<std::uint32_t>(layout.acpiIoBase + ACPI_PM_TIMER_OFFSET), 1, kAcpiTimer},
  };
  for (const NamedPort& named : namedPorts) {
    // The end is exclusive: with four PCI data ports, first + 3 still matches and first + 4 does
    // not. The sum is taken in 32 bits, so a range near port 0xFFFF does not wrap.
    if (port >= named.first && port < named.first + named.count) {
      return named.name;
    }
  }
  return {};
}

}  // namespace

IoAccess PortTraceEntry(const machine::PortAccess& access, const machine::BoardLayout& layout) {
  return {access.time,
          "port",
          access.operation.port,
          static_cast<std::uint8_t>(access.operation.width),
          access.operation.direction == machine::AccessDirection::kWrite,
          access.operation.value,
          std::string(PortName(access.operation.port, layout))};
}

std::vector<IoAccess> MergeByTime(std::vector<IoAccess> ports, const std::vector<IoAccess>& window) {
  ports.insert(ports.end(), window.begin(), window.end());
  // The ports stand before the window accesses here, and the sort has to be stable to keep them
  // first at equal times.
  std::stable_sort(ports.begin(), ports.end(),
                   [](const IoAccess& first, const IoAccess& second) { return first.picoseconds < second.picoseconds; });
  return ports;
}

// The view may point into access.target, so it must not outlive the access.
std::string_view AccessTarget(const IoAccess& access) {
  if (access.space == kWindowSpace) {
    return "settings window";
  }
  return access.target.empty() ? std::string_view("port") : std::string_view(access.target);
}

std::string VirtualTimeText(std::uint64_t picoseconds) {
  return fmt::format("{:>12.3f} us", static_cast<double>(picoseconds) / kPicosecondsPerMicrosecond);
}

// The width in bytes sets both the operation and the digits of the value: a one-byte read shows
// in8 and two digits, a four-byte write out32 and eight.
std::string TraceLine(const IoAccess& access) {
  const std::string operation = fmt::format("{}{}", access.write ? "out" : "in", access.width * kBitsPerByte);
  const std::string address =
      access.space == kWindowSpace ? fmt::format("0x{:08X}", access.address) : fmt::format("0x{:04X}", access.address);
  // A width given as {} takes the argument after the one it formats, so the target is followed by
  // kTargetWidth and the value by its digit count.
  return fmt::format("{}  {:<6}  {:<5}  {:<10}  {:<{}}  {} 0x{:0{}X}", VirtualTimeText(access.picoseconds), access.space, operation,
                     address, AccessTarget(access), kTargetWidth, access.write ? "<-" : "->", access.value,
                     static_cast<int>(access.width) * 2);
}

}  // namespace vorel::sim
