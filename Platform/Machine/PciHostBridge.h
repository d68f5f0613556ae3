// The PCI host bridge's configuration mechanism 1 at ports 0xCF8 (address) and
// 0xCFC..0xCFF (data). Functions attach at bus/device/function; a configuration
// read of an address with no function attached, or with the enable bit clear,
// delivers all ones, as a PC's bridge does when no device answers.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>

#include "Platform/Machine/PortBus.h"

namespace vorel::machine {

// One PCI function's configuration space as the bridge reaches it.
class PciFunction {
 public:
  virtual ~PciFunction() = default;
  // The dword at `registerOffset` (a multiple of 4, 0x00..0xFC).
  virtual std::uint32_t ReadConfig32(std::uint8_t registerOffset) = 0;
};

class PciHostBridge : public PortDevice {
 public:
  // Claims 0xCF8..0xCFF on `bus`.
  explicit PciHostBridge(PortBus& bus);

  // Places `function` at bus/device/function; attaching one place twice is a wiring error.
  void Attach(std::uint8_t bus, std::uint8_t device, std::uint8_t function, PciFunction& pciFunction);
  // Takes the function at bus/device/function off the bridge, so another can take its place.
  void Detach(std::uint8_t bus, std::uint8_t device, std::uint8_t function);

  // The address register as the last 32-bit write left it.
  std::uint32_t Address() const { return address_; }

  std::uint32_t ReadPort(std::uint16_t port, AccessWidth width) override;
  void WritePort(std::uint16_t port, AccessWidth width, std::uint32_t value) override;

 private:
  using Location = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;

  std::uint32_t ReadSelected();

  std::map<Location, PciFunction*> functions_;
  std::uint32_t address_ = 0;
};

}  // namespace vorel::machine
