/*
 * Models a controller whose settings region is reached in two ways: through a memory window, and
 * through an index/data port pair that shows it a page at a time. Both paths read the same
 * page-aligned storage, but only the window path writes it. Port accesses latch a register number
 * in `state_` and then go through ReadRegister or WriteRegister, which depend on the selected
 * logical device and page. Save and Restore track which part of the region has changed, so that
 * going back to the latest matching snapshot copies only that range. Storage is recycled between
 * controllers and cleared when it is reused.
 */
#include "Platform/Machine/ManagementController.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "Hardware/ManagementController.h"

namespace vorel::machine {

namespace {

constexpr unsigned kBitsPerByte = 8;
constexpr std::uint8_t kByteMask = 0xFF;
constexpr std::uint8_t kUnansweredRegister = 0xFF;
constexpr unsigned kProbeSize = 4;
constexpr std::size_t kStoragePageSize = 4096;

// Clearing works page by page; a partial last page would be missed by the page count and keep old
// bytes.
static_assert(ManagementController::kSettingsSize % kStoragePageSize == 0, "the storage is whole pages");

constexpr std::size_t kStoragePages = ManagementController::kSettingsSize / kStoragePageSize;

// The storage of the controller dropped last, kept for the next: a fuzzer makes
// a board for every input, and fresh pages cost a fault each on first touch.
std::uint8_t* spareStorage = nullptr;

// Makes kept storage all zero again: the pages in memory are cleared in place
// (they stay mapped), the others dropped, which reads them as zero from then on
// (untouched ones were zero already; dropping also covers a page swapped out).
bool ClearStorage(std::uint8_t* storage) {
  unsigned char resident[kStoragePages];
  if (mincore(storage, ManagementController::kSettingsSize, resident) != 0) {
    return false;
  }
  // `dropFrom` is the first page of the current run of pages not in memory. With four pages and
  // only page 2 resident, reaching page 2 drops pages 0 and 1, and page 2 is cleared by memset.
  std::size_t dropFrom = 0;
  // The loop runs one step past the last page so that a run reaching the end is dropped too; in
  // the four-page example this step drops page 3.
  for (std::size_t page = 0; page <= kStoragePages; page++) {
    // Only the lowest bit of a mincore entry says whether the page is resident; the other bits are
    // reserved.
    const bool kept = page < kStoragePages && (resident[page] & 1) != 0;
    if (page == kStoragePages || kept) {
      if (dropFrom < page &&
          madvise(storage + dropFrom * kStoragePageSize, (page - dropFrom) * kStoragePageSize, MADV_DONTNEED) != 0) {
        return false;
      }
      dropFrom = page + 1;
    }
    if (kept) {
      std::memset(storage + page * kStoragePageSize, 0, kStoragePageSize);
    }
  }
  return true;
}

// Page-aligned zero pages: the spare ones when there are, fresh ones otherwise.
std::uint8_t* AllocateStorage() {
  // Taking the spare out of the variable as it is read keeps two live controllers from sharing one
  // block.
  if (std::uint8_t* kept = std::exchange(spareStorage, nullptr)) {
    if (ClearStorage(kept)) {
      return kept;
    }
    // A block that could not be cleared fully may still hold old settings, so it is given up for a
    // fresh mapping.
    munmap(kept, ManagementController::kSettingsSize);
  }
  void* storage = mmap(nullptr, ManagementController::kSettingsSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not a null pointer.
  if (storage == MAP_FAILED) {
    throw std::bad_alloc();
  }
  return static_cast<std::uint8_t*>(storage);
}

using Window = ManagementControllerConfiguration::Window;

}  // namespace

ManagementController::ManagementController(PortBus& bus, const ManagementControllerConfiguration& configuration,
                                           std::uint16_t indexPort, std::uint16_t dataPort)
    : settings_(AllocateStorage()), state_{.window = configuration.window}, indexPort_(indexPort) {
  for (const auto& [offset, value] : configuration.settings) {
    SetSetting(offset, value);
  }
  // A 32-bit process reaches the storage itself through the reported address.
  if constexpr (sizeof(void*) == sizeof(std::uint32_t)) {
    // The reported address is that of this very block, so Restore copies bytes into the block and
    // never swaps it for another.
    state_.windowBase = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(settings_.get()));
  }
  bus.Claim(indexPort, indexPort, *this);
  bus.Claim(dataPort, dataPort, *this);
}

// Keeps at most one block. When two controllers are dropped in turn, the first block becomes the
// spare and the second is unmapped. The spare keeps its old contents until AllocateStorage clears
// it.
void ManagementController::FreeStorage::operator()(std::uint8_t* storage) const {
  if (spareStorage == nullptr) {
    spareStorage = storage;
    return;
  }
  munmap(storage, kSettingsSize);
}

ManagementController::Saved ManagementController::Save() {
  // Start above end marks an empty range: nothing differs from the snapshot being taken.
  changedFrom_ = kSettingsSize;
  changedTo_ = 0;
  // `saves_` is not part of `state_`, so a Restore does not rewind it and a later snapshot cannot
  // reuse an earlier number.
  matched_ = ++saves_;
  return {matched_, std::vector<std::uint8_t>(settings_.get(), settings_.get() + kSettingsSize), state_};
}

void ManagementController::Restore(const Saved& saved) {
  if (saved.settings.size() != kSettingsSize) {
    throw std::invalid_argument("saved settings are not the settings region's size");
  }
  // The changed range is relative to snapshot `matched_` alone. After saves 1 and 2, restoring 1
  // finds 2 here and copies the whole region; restoring 1 again copies only what was noted as
  // changed in between.
  if (saved.generation != matched_) {
    changedFrom_ = 0;
    changedTo_ = kSettingsSize;
  }
  if (changedFrom_ < changedTo_) {
    std::memcpy(settings_.get() + changedFrom_, saved.settings.data() + changedFrom_, changedTo_ - changedFrom_);
  }
  changedFrom_ = kSettingsSize;
  changedTo_ = 0;
  // From here on changes are counted against the snapshot just restored, even if it is an older
  // one.
  matched_ = saved.generation;
  state_ = saved.state;
}

// Hands a valid offset back unchanged, so the check can be used inside an expression.
std::uint32_t ManagementController::Checked(std::uint32_t offset) {
  if (offset >= kSettingsSize) {
    throw std::out_of_range("settings offset beyond the region");
  }
  return offset;
}

std::uint8_t* ManagementController::ProbeBytes() { return settings_.get() + MC_WINDOW_PROBE_OFFSET; }

// Stores the low byte first: 0x11223344 puts 0x44 at `offset` and 0x11 at `offset` + 3. Setting32
// reads the same order back.
void ManagementController::SetSetting32(std::uint32_t offset, std::uint32_t value) {
  for (unsigned byte = 0; byte < sizeof value; byte++) {
    SetSetting(offset + byte, static_cast<std::uint8_t>(value >> (kBitsPerByte * byte)));
  }
}

std::uint32_t ManagementController::Setting32(std::uint32_t offset) const {
  std::uint32_t value = 0;
  for (unsigned byte = 0; byte < sizeof value; byte++) {
    value |= std::uint32_t{Setting(offset + byte)} << (kBitsPerByte * byte);
  }
  return value;
}

std::uint32_t ManagementController::WindowRegister() const {
  switch (state_.window) {
    case Window::kNotProgrammed:
      return MC_SETTINGS_WINDOW_NONE;
    case Window::kNotAnswering:
      return MC_SETTINGS_WINDOW_ABSENT;
    // A window with a failing probe still reports its normal base; the failure shows only when
    // WriteWindow drops a write to the probe bytes.
    case Window::kUsable:
    case Window::kProbeFails:
      break;
  }
  return state_.windowBase;
}

// Assembles the value low byte first and checks the range for each byte, so a 4-byte read starting
// two bytes before the end gives the last two bytes in its low half and 0xFFFF above. `size` may
// be at most 8, the width of the result.
std::uint64_t ManagementController::ReadWindow(std::uint32_t offset, unsigned size) const {
  std::uint64_t value = 0;
  for (unsigned byte = 0; byte < size; byte++) {
    const std::uint32_t at = offset + byte;
    const std::uint64_t content = at < kSettingsSize ? settings_[at] : kByteMask;
    value |= content << (kBitsPerByte * byte);
  }
  return value;
}

void ManagementController::WriteWindow(std::uint32_t offset, unsigned size, std::uint64_t value) {
  // Overlap of two half-open ranges. A 4-byte write starting 4 below the probe ends just short of
  // it; one starting 3 below overlaps by a byte and, when the probe fails, is dropped whole.
  const bool touchesProbe = offset < MC_WINDOW_PROBE_OFFSET + kProbeSize && MC_WINDOW_PROBE_OFFSET < offset + size;
  if (state_.window == Window::kProbeFails && touchesProbe) {
    return;
  }
  for (unsigned byte = 0; byte < size; byte++) {
    const std::uint32_t at = offset + byte;
    // Bytes past the region are discarded one by one, while those inside it are still stored.
    if (at < kSettingsSize) {
      settings_[at] = static_cast<std::uint8_t>(value >> (kBitsPerByte * byte));
      NoteChanged(at);
    }
  }
}

void ManagementController::SetPortState(std::uint8_t index, std::uint8_t logicalDevice, std::uint16_t page) {
  state_.index = index;
  state_.logicalDevice = logicalDevice;
  state_.page = page;
}

std::uint32_t ManagementController::ReadConfig32(std::uint8_t registerOffset) {
  // Only the window register is modelled; the rest of the header reads 0.
  return registerOffset == MC_SETTINGS_WINDOW_REGISTER ? WindowRegister() : 0;
}

bool ManagementController::SettingsDeviceSelected() const { return state_.logicalDevice == MC_SETTINGS_LOGICAL_DEVICE; }

std::uint8_t ManagementController::PageByte(std::uint8_t dataRegister) const {
  // ReadRegister has already checked that `dataRegister` is not below the first data register, so
  // the difference cannot go negative. The page number can still point past the region, hence the
  // check below.
  const std::uint32_t offset =
      (std::uint32_t{state_.page} << MC_SETTINGS_PAGE_SHIFT) + (dataRegister - MC_SETTINGS_DATA_FIRST_REGISTER);
  return offset < kSettingsSize ? settings_[offset] : kUnansweredRegister;
}

std::uint8_t ManagementController::ReadRegister(std::uint8_t number) const {
  // The select register answers whichever device is selected; otherwise a program could not switch
  // back to the settings device.
  if (number == SUPER_IO_LOGICAL_DEVICE_SELECT) {
    return state_.logicalDevice;
  }
  if (!SettingsDeviceSelected()) {
    return kUnansweredRegister;
  }
  if (number == MC_SETTINGS_PAGE_LOW_REGISTER) {
    return static_cast<std::uint8_t>(state_.page & MC_SETTINGS_PAGE_LOW_MASK);
  }
  if (number == MC_SETTINGS_PAGE_HIGH_REGISTER) {
    return static_cast<std::uint8_t>(state_.page >> MC_SETTINGS_PAGE_HIGH_SHIFT);
  }
  if (number >= MC_SETTINGS_DATA_FIRST_REGISTER && number <= MC_SETTINGS_DATA_LAST_REGISTER) {
    return PageByte(number);
  }
  return kUnansweredRegister;
}

void ManagementController::WriteRegister(std::uint8_t number, std::uint8_t value) {
  if (number == SUPER_IO_LOGICAL_DEVICE_SELECT) {
    state_.logicalDevice = value;
    return;
  }
  if (!SettingsDeviceSelected()) {
    return;
  }
  // The settings are read-only through the ports: only the page number is written.
  if (number == MC_SETTINGS_PAGE_LOW_REGISTER) {
    // Each branch replaces its own half of the page number and keeps the other, so the halves can
    // be written in either order.
    state_.page = static_cast<std::uint16_t>((state_.page & ~std::uint16_t{MC_SETTINGS_PAGE_LOW_MASK}) | value);
  } else if (number == MC_SETTINGS_PAGE_HIGH_REGISTER) {
    state_.page = static_cast<std::uint16_t>((state_.page & MC_SETTINGS_PAGE_LOW_MASK) | (value << MC_SETTINGS_PAGE_HIGH_SHIFT));
  }
}

std::uint32_t ManagementController::ReadPort(std::uint16_t port, AccessWidth) {
  // Reading does not advance the index, so repeated data reads return the same register until a
  // new index is written.
  return port == indexPort_ ? state_.index : ReadRegister(state_.index);
}

void ManagementController::WritePort(std::uint16_t port, AccessWidth, std::uint32_t value) {
  // Only the low byte of a wider write counts; the rest does not spill into the neighbouring port.
  const auto byte = static_cast<std::uint8_t>(value);
  if (port == indexPort_) {
    state_.index = byte;
  } else {
    WriteRegister(state_.index, byte);
  }
}

}  // namespace vorel::machine
