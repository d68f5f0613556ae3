/*
 * A configuration read takes two steps: a 32-bit write latches the address whole, and a later data
 * read splits it into bus, device, function and register and asks the function found there for the
 * dword. The address stays latched, so repeated data reads reach the same register until the next
 * address write. Attached functions are held as plain pointers, so each must stay alive until it
 * is detached or the bridge is no longer read.
 */
#include "Platform/Machine/PciHostBridge.h"

#include <stdexcept>

#include "Hardware/PciConfigMechanism.h"

namespace vorel::machine {

namespace {

constexpr std::uint16_t kLastDataPort = PCI_CONFIGURATION_DATA_PORT + 3;
constexpr unsigned kBitsPerByte = 8;

}  // namespace

PciHostBridge::PciHostBridge(PortBus& bus) { bus.Claim(PCI_CONFIGURATION_ADDRESS_PORT, kLastDataPort, *this); }

void PciHostBridge::Attach(std::uint8_t bus, std::uint8_t device, std::uint8_t function, PciFunction& pciFunction) {
  if (!functions_.emplace(Location{bus, device, function}, &pciFunction).second) {
    throw std::logic_error("PCI function attached twice at one place");
  }
}

void PciHostBridge::Detach(std::uint8_t bus, std::uint8_t device, std::uint8_t function) {
  // Erasing a place with nothing attached does nothing.
  functions_.erase(Location{bus, device, function});
}

std::uint32_t PciHostBridge::ReadSelected() {
  if ((address_ & PCI_CONFIGURATION_ENABLE) == 0) {
    return PCI_CONFIGURATION_ABSENT_VALUE;
  }
  const Location location{
      static_cast<std::uint8_t>((address_ & PCI_CONFIGURATION_BUS_MASK) >> PCI_CONFIGURATION_BUS_SHIFT),
      static_cast<std::uint8_t>((address_ & PCI_CONFIGURATION_DEVICE_MASK) >> PCI_CONFIGURATION_DEVICE_SHIFT),
      static_cast<std::uint8_t>((address_ & PCI_CONFIGURATION_FUNCTION_MASK) >> PCI_CONFIGURATION_FUNCTION_SHIFT)};
  const auto found = functions_.find(location);
  if (found == functions_.end()) {
    return PCI_CONFIGURATION_ABSENT_VALUE;
  }
  return found->second->ReadConfig32(static_cast<std::uint8_t>(address_ & PCI_CONFIGURATION_REGISTER_MASK));
}

std::uint32_t PciHostBridge::ReadPort(std::uint16_t port, AccessWidth width) {
  if (port == PCI_CONFIGURATION_ADDRESS_PORT && width == AccessWidth::kDword) {
    return address_;
  }
  if (port >= PCI_CONFIGURATION_DATA_PORT) {
    // A narrower read of the data window takes its byte lane of the dword.
    return ReadSelected() >> (kBitsPerByte * (port - PCI_CONFIGURATION_DATA_PORT));
  }
  // Byte accesses to 0xCF8..0xCFB are not configuration cycles: nothing answers.
  return PCI_CONFIGURATION_ABSENT_VALUE;
}

void PciHostBridge::WritePort(std::uint16_t port, AccessWidth width, std::uint32_t value) {
  // Only a 32-bit write of 0xCF8 latches the address; configuration space is read-only here.
  if (port == PCI_CONFIGURATION_ADDRESS_PORT && width == AccessWidth::kDword) {
    address_ = value;
  }
}

}  // namespace vorel::machine
