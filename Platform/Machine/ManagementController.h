// The management controller's settings function. Its non-volatile settings are
// reached two ways: through a memory window whose address its PCI function's
// register 0x24 reports, and through a super-I/O style index/data pair at
// 0x2E/0x2F whose logical device 0x0B shows them a 32-byte page at a time
// (page number in registers 0xA6/0xA7, the page's bytes in 0x80..0x9F).
//
// Natively (a 32-bit process) the window is the settings storage itself and the
// register reports its host address, so the module's plain loads and stores
// reach it. A 64-bit emulator maps the window at a guest address of its choice
// (SetWindowBase) and routes the guest's accesses to ReadWindow/WriteWindow.
//
// A failing probe: ReadWindow/WriteWindow drop stores to the probe location in
// that mode; natively, where the module's stores reach the storage directly, a
// hostcpu::StoreDroppingWindow over ProbeBytes() drops them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Hardware/ManagementController.h"
#include "Platform/Machine/PciHostBridge.h"
#include "Platform/Machine/PortBus.h"

namespace vorel::machine {

struct ManagementControllerConfiguration {
  enum class Window {
    kUsable,         // the register reports the window and it behaves as memory
    kNotProgrammed,  // the register reads 0
    kNotAnswering,   // the register reads all ones
    kProbeFails,     // the window is reported, but stores to its probe location are dropped
  };
  Window window = Window::kUsable;
  // Settings bytes other than zero, as (offset, value).
  std::vector<std::pair<std::uint32_t, std::uint8_t>> settings;
};

class ManagementController : public PciFunction, public PortDevice {
 public:
  // The settings region, PcdBiosNvramRegionSize bytes.
  static constexpr std::uint32_t kSettingsSize = 0x000C0000;

  // Claims the super-I/O index and data ports on `bus`.
  ManagementController(PortBus& bus, const ManagementControllerConfiguration& configuration = {},
                       std::uint16_t indexPort = SUPER_IO_INDEX_PORT, std::uint16_t dataPort = SUPER_IO_DATA_PORT);

  std::uint8_t Setting(std::uint32_t offset) const { return settings_[Checked(offset)]; }
  void SetSetting(std::uint32_t offset, std::uint8_t value) {
    settings_[Checked(offset)] = value;
    NoteChanged(offset);
  }
  // Four settings bytes, the first the least significant.
  void SetSetting32(std::uint32_t offset, std::uint32_t value);
  std::uint32_t Setting32(std::uint32_t offset) const;

  // What the window register reports: the window's base while the window is
  // there, 0 or all ones when it is configured away.
  std::uint32_t WindowRegister() const;
  // Places the window at `base` (a guest address in the emulator).
  void SetWindowBase(std::uint32_t base) { state_.windowBase = base; }
  std::uint32_t WindowBase() const { return state_.windowBase; }
  void SetWindowMode(ManagementControllerConfiguration::Window window) { state_.window = window; }
  // The four settings bytes at the probe location, in the storage itself.
  std::uint8_t* ProbeBytes();

  // The window as memory: `size` (1, 2 or 4) bytes at `offset`, little-endian.
  // Offsets beyond the region read all ones and ignore stores; in the
  // probe-failing mode stores that touch the probe location are dropped.
  std::uint64_t ReadWindow(std::uint32_t offset, unsigned size) const;
  void WriteWindow(std::uint32_t offset, unsigned size, std::uint64_t value);

  // The port interface's state: the index port, the selected logical device and
  // the page number of device 0x0B.
  std::uint8_t Index() const { return state_.index; }
  std::uint8_t LogicalDevice() const { return state_.logicalDevice; }
  std::uint16_t Page() const { return state_.page; }
  void SetPortState(std::uint8_t index, std::uint8_t logicalDevice, std::uint16_t page);

  // Everything that changes while the machine runs, to put back later. Going
  // back to the Save or Restore the settings last matched, Restore writes back
  // just the settings changed through SetSetting and the window since (natively
  // the module's stores reach the storage directly and are not seen); going
  // to another, all of them.
  // The window's mode and place and the port interface's selectors.
  struct State {
    ManagementControllerConfiguration::Window window = ManagementControllerConfiguration::Window::kUsable;
    std::uint32_t windowBase = 0;
    std::uint8_t index = 0;
    std::uint8_t logicalDevice = 0;
    std::uint16_t page = 0;
  };
  struct Saved {
    std::uint64_t generation = 0;  // which Save made it
    std::vector<std::uint8_t> settings;
    State state;
  };
  Saved Save();
  void Restore(const Saved& saved);

  std::uint32_t ReadConfig32(std::uint8_t registerOffset) override;
  std::uint32_t ReadPort(std::uint16_t port, AccessWidth width) override;
  void WritePort(std::uint16_t port, AccessWidth width, std::uint32_t value) override;

 private:
  struct FreeStorage {
    void operator()(std::uint8_t* storage) const;
  };

  static std::uint32_t Checked(std::uint32_t offset);
  bool SettingsDeviceSelected() const;
  std::uint8_t ReadRegister(std::uint8_t number) const;
  void WriteRegister(std::uint8_t number, std::uint8_t value);
  std::uint8_t PageByte(std::uint8_t dataRegister) const;
  void NoteChanged(std::uint32_t offset) {
    changedFrom_ = std::min(changedFrom_, offset);
    changedTo_ = std::max(changedTo_, offset + 1);
  }

  // Page-aligned and a whole number of pages, so its pages are the controller's alone.
  std::unique_ptr<std::uint8_t[], FreeStorage> settings_;
  State state_;
  std::uint16_t indexPort_;
  // The settings bytes changed since the latest Save or Restore: [from, to).
  std::uint32_t changedFrom_ = kSettingsSize;
  std::uint32_t changedTo_ = 0;
  std::uint64_t saves_ = 0;
  std::uint64_t matched_ = 0;  // the generation the settings equal outside the changed span
};

}  // namespace vorel::machine
