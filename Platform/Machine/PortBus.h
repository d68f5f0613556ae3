// The I/O port space of the substitute machine. Devices claim port ranges; every
// access is kept in order as (port, width, direction, value), so a test can assert
// a whole register sequence. A port no device claims reads all ones, as on a PC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Machine/VirtualClock.h"

namespace vorel::machine {

enum class AccessWidth : std::uint8_t { kByte = 1, kDword = 4 };
enum class AccessDirection : std::uint8_t { kRead, kWrite };

struct PortOperation {
  std::uint16_t port = 0;
  AccessWidth width = AccessWidth::kByte;
  AccessDirection direction = AccessDirection::kRead;
  std::uint32_t value = 0;

  bool operator==(const PortOperation&) const = default;
};

inline PortOperation In8(std::uint16_t port, std::uint8_t value) {
  return {port, AccessWidth::kByte, AccessDirection::kRead, value};
}
inline PortOperation Out8(std::uint16_t port, std::uint8_t value) {
  return {port, AccessWidth::kByte, AccessDirection::kWrite, value};
}
inline PortOperation In32(std::uint16_t port, std::uint32_t value) {
  return {port, AccessWidth::kDword, AccessDirection::kRead, value};
}
inline PortOperation Out32(std::uint16_t port, std::uint32_t value) {
  return {port, AccessWidth::kDword, AccessDirection::kWrite, value};
}

// "in8 0x71 -> 0x26" style text of one operation.
std::string Describe(const PortOperation& operation);

struct PortAccess {
  PortOperation operation;
  Picoseconds time = 0;
  bool interruptsEnabled = false;
};

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint32_t ReadPort(std::uint16_t port, AccessWidth width) = 0;
  virtual void WritePort(std::uint16_t port, AccessWidth width, std::uint32_t value) = 0;
};

class PortBus {
 public:
  explicit PortBus(VirtualClock& clock) : clock_(&clock) {}

  // Gives ports first..last to a device; a port claimed twice is a wiring error.
  void Claim(std::uint16_t first, std::uint16_t last, PortDevice& device);

  std::uint32_t Read(std::uint16_t port, AccessWidth width, bool interruptsEnabled);
  void Write(std::uint16_t port, AccessWidth width, std::uint32_t value, bool interruptsEnabled);

  const std::vector<PortAccess>& Accesses() const { return accesses_; }
  std::vector<PortOperation> Operations() const;
  void ClearAccesses() { accesses_.clear(); }
  // On by default; a run that never reads the accesses back (a fuzzer's) turns
  // it off, since keeping every one of them is most of what an access costs.
  void SetRecording(bool recording) { recording_ = recording; }

 private:
  struct Claimed {
    std::uint16_t first;
    std::uint16_t last;
    PortDevice* device;
  };

  PortDevice* DeviceAt(std::uint16_t port) const;
  void Record(const PortOperation& operation, bool interruptsEnabled);

  VirtualClock* clock_;  // a pointer, so a saved copy can be assigned back
  std::vector<Claimed> claims_;
  mutable std::size_t lastClaim_ = 0;  // the claim that answered last
  std::vector<PortAccess> accesses_;
  bool recording_ = true;
};

}  // namespace vorel::machine
