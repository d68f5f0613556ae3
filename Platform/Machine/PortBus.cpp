/*
 * Routes each port access to the device whose claimed range covers it, after charging the virtual
 * clock for the access. Values are cut to the access width both ways, so the log holds what the
 * device was given or the caller received. A write is logged before its device acts, while a read
 * is logged afterwards because its value comes from the device.
 */
#include "Platform/Machine/PortBus.h"

#include <cstdio>
#include <stdexcept>

namespace vorel::machine {

namespace {

std::uint32_t AllOnes(AccessWidth width) {
  return width == AccessWidth::kByte ? 0xFFu : 0xFFFFFFFFu;
}

std::uint32_t Truncate(std::uint32_t value, AccessWidth width) {
  return value & AllOnes(width);
}

}  // namespace

std::string Describe(const PortOperation& operation) {
  const bool isByte = operation.width == AccessWidth::kByte;
  const bool isRead = operation.direction == AccessDirection::kRead;
  // The longest text, such as "out32 0xFFFF <- 0xFFFFFFFF", takes 26 characters and the
  // terminator.
  char text[48];
  std::snprintf(text, sizeof text, "%s%d 0x%04X %s 0x%0*X", isRead ? "in" : "out", isByte ? 8 : 32,
                operation.port, isRead ? "->" : "<-", isByte ? 2 : 8, operation.value);
  return text;
}

void PortBus::Claim(std::uint16_t first, std::uint16_t last, PortDevice& device) {
  for (const Claimed& claim : claims_) {
    // Both ends are inclusive: 0x70..0x71 and 0x71..0x72 collide on 0x71.
    if (first <= claim.last && claim.first <= last) {
      throw std::logic_error("port range claimed twice");
    }
  }
  claims_.push_back({first, last, &device});
}

// The size check covers a bus with no claims, where the remembered index 0 has no entry. Since
// claims cannot overlap, trying the remembered one first gives the same answer as the full search.
PortDevice* PortBus::DeviceAt(std::uint16_t port) const {
  // A driver talks to one device many times over: its claim is tried first.
  if (lastClaim_ < claims_.size() && claims_[lastClaim_].first <= port && port <= claims_[lastClaim_].last) {
    return claims_[lastClaim_].device;
  }
  for (std::size_t index = 0; index < claims_.size(); index++) {
    if (claims_[index].first <= port && port <= claims_[index].last) {
      lastClaim_ = index;
      return claims_[index].device;
    }
  }
  return nullptr;
}

void PortBus::Record(const PortOperation& operation, bool interruptsEnabled) {
  if (recording_) {
    accesses_.push_back({operation, clock_->Now(), interruptsEnabled});
  }
}

std::uint32_t PortBus::Read(std::uint16_t port, AccessWidth width, bool interruptsEnabled) {
  // Time moves before the device is asked, so a device that looks at the clock sees the moment
  // after the access cost.
  clock_->Advance(InstructionCosts::kPortAccess);
  PortDevice* device = DeviceAt(port);
  const std::uint32_t value = Truncate(device ? device->ReadPort(port, width) : AllOnes(width), width);
  Record({port, width, AccessDirection::kRead, value}, interruptsEnabled);
  return value;
}

void PortBus::Write(std::uint16_t port, AccessWidth width, std::uint32_t value, bool interruptsEnabled) {
  clock_->Advance(InstructionCosts::kPortAccess);
  value = Truncate(value, width);
  Record({port, width, AccessDirection::kWrite, value}, interruptsEnabled);
  if (PortDevice* device = DeviceAt(port)) {
    device->WritePort(port, width, value);
  }
}

std::vector<PortOperation> PortBus::Operations() const {
  std::vector<PortOperation> operations;
  operations.reserve(accesses_.size());
  for (const PortAccess& access : accesses_) {
    operations.push_back(access.operation);
  }
  return operations;
}

}  // namespace vorel::machine
