// The management controller's settings window as guest memory: every access the
// guest makes inside the window goes to the controller model's window.
#pragma once

#include "Platform/Emulator/MemoryMappedDevice.h"
#include "Platform/Machine/ManagementController.h"

namespace vorel::emulator {

class ControllerWindowDevice : public MemoryMappedDevice {
 public:
  explicit ControllerWindowDevice(machine::ManagementController& controller) : controller_(controller) {}

  std::uint64_t ReadMemory(std::uint32_t offset, unsigned size) override { return controller_.ReadWindow(offset, size); }
  void WriteMemory(std::uint32_t offset, unsigned size, std::uint64_t value) override {
    controller_.WriteWindow(offset, size, value);
  }

 private:
  machine::ManagementController& controller_;
};

}  // namespace vorel::emulator
