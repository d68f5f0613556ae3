/*
 * Wraps one Unicorn engine, from uc_open in the constructor to uc_close in the destructor, and
 * turns its status codes into C++ results. Most calls go through Check, which throws. The Try
 * methods return false instead, and Start and Stop hand back the raw status, so hooks can use
 * these without an exception crossing Unicorn's C frames. Memory, registers, hooks and saved
 * contexts all belong to the same engine handle, so ranges must be mapped before they are read,
 * written or reprotected.
 */
#include "Platform/Emulator/UnicornEngine.h"

#include <cstring>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/Emulator/GuestFault.h"

namespace vorel::emulator {

// The message joins the call's name, with an address where the caller adds one, to Unicorn's own
// text for the status. Since it throws, code reached from a hook needs the Try methods instead.
void Check(uc_err status, const std::string& call) {
  if (status != UC_ERR_OK) {
    throw EmulatorError("unicorn " + call + " failed: " + uc_strerror(status));
  }
}

UnicornEngine::UnicornEngine() { Check(uc_open(UC_ARCH_X86, UC_MODE_32, &engine_), "uc_open"); }

// A destructor cannot report; closing an engine that opened does not fail.
UnicornEngine::~UnicornEngine() { static_cast<void>(uc_close(engine_)); }

// Unicorn takes only addresses and sizes that are multiples of 4 KiB; others come back as an error
// status and so throw here.
void UnicornEngine::Map(std::uint32_t address, std::uint32_t size, std::uint32_t protection) {
  Check(uc_mem_map(engine_, address, size, protection), "uc_mem_map at " + std::to_string(address));
}

void UnicornEngine::Protect(std::uint32_t address, std::uint32_t size, std::uint32_t protection) {
  Check(uc_mem_protect(engine_, address, size, protection), "uc_mem_protect at " + std::to_string(address));
}

void UnicornEngine::Write(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  Check(uc_mem_write(engine_, address, bytes.data(), bytes.size()), "uc_mem_write at " + std::to_string(address));
}

std::vector<std::uint8_t> UnicornEngine::Read(std::uint32_t address, std::uint32_t size) const {
  std::vector<std::uint8_t> bytes(size);
  Check(uc_mem_read(engine_, address, bytes.data(), bytes.size()), "uc_mem_read at " + std::to_string(address));
  return bytes;
}

bool UnicornEngine::TryWrite(std::uint32_t address, std::span<const std::uint8_t> bytes) noexcept {
  return uc_mem_write(engine_, address, bytes.data(), bytes.size()) == UC_ERR_OK;
}

bool UnicornEngine::TryRead(std::uint32_t address, std::span<std::uint8_t> bytes) const {
  return uc_mem_read(engine_, address, bytes.data(), bytes.size()) == UC_ERR_OK;
}

std::uint32_t UnicornEngine::Read32(std::uint32_t address) const {
  const std::vector<std::uint8_t> bytes = Read(address, sizeof(std::uint32_t));
  // The copy avoids an unaligned or wrongly typed access to the byte buffer. Bytes 78 56 34 12
  // give 0x12345678 on a little-endian host, matching the guest's order.
  std::uint32_t value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

void UnicornEngine::Write32(std::uint32_t address, std::uint32_t value) {
  std::uint8_t bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  Write(address, bytes);
}

std::shared_ptr<uc_context> UnicornEngine::SaveContext() const {
  uc_context* raw = nullptr;
  Check(uc_context_alloc(engine_, &raw), "uc_context_alloc");
  // Ownership passes to the shared pointer before the save, so the context is freed even when the
  // next Check throws.
  std::shared_ptr<uc_context> context(raw, [](uc_context* owned) { static_cast<void>(uc_context_free(owned)); });
  Check(uc_context_save(engine_, context.get()), "uc_context_save");
  return context;
}

void UnicornEngine::SaveContext(uc_context& context) const {
  Check(uc_context_save(engine_, &context), "uc_context_save");
}

void UnicornEngine::RestoreContext(const std::shared_ptr<uc_context>& context) {
  Check(uc_context_restore(engine_, context.get()), "uc_context_restore");
}

std::uint32_t UnicornEngine::Register(uc_x86_reg reg) const {
  // Unicorn writes only as many bytes as the register has, so for a 16-bit selector the upper half
  // stays at this zero.
  std::uint32_t value = 0;
  Check(uc_reg_read(engine_, reg, &value), "uc_reg_read");
  return value;
}

void UnicornEngine::SetRegister(uc_x86_reg reg, std::uint32_t value) {
  Check(uc_reg_write(engine_, reg, &value), "uc_reg_write");
}

bool UnicornEngine::TryRegister(uc_x86_reg reg, std::uint32_t& value) const noexcept {
  // Cleared first, so the caller gets a defined value even when the read is refused.
  value = 0;
  return uc_reg_read(engine_, reg, &value) == UC_ERR_OK;
}

bool UnicornEngine::TrySetRegister(uc_x86_reg reg, std::uint32_t value) noexcept {
  return uc_reg_write(engine_, reg, &value) == UC_ERR_OK;
}

// Unicorn is given only the pointer, not the length, so the span must be sized for the register
// beforehand.
void UnicornEngine::ReadRegisterBytes(int reg, std::span<std::uint8_t> bytes) const {
  Check(uc_reg_read(engine_, reg, bytes.data()), "uc_reg_read of register " + std::to_string(reg));
}

void UnicornEngine::WriteRegisterBytes(int reg, std::span<const std::uint8_t> bytes) {
  Check(uc_reg_write(engine_, reg, bytes.data()), "uc_reg_write of register " + std::to_string(reg));
}

void UnicornEngine::AddHook(int type, void* callback, void* userData, std::uint64_t begin, std::uint64_t end,
                            int instruction) {
  uc_hook handle = 0;
  // uc_hook_add is variadic and reads the extra argument only for hook types that need one, so it
  // is passed only when an instruction was chosen. The handle is not kept: a hook stays until the
  // engine closes.
  const uc_err status = instruction < 0 ? uc_hook_add(engine_, &handle, type, callback, userData, begin, end)
                                        : uc_hook_add(engine_, &handle, type, callback, userData, begin, end,
                                                      instruction);
  Check(status, "uc_hook_add");
}

void UnicornEngine::MapDevice(std::uint32_t address, std::uint32_t size, uc_cb_mmio_read_t read,
                              uc_cb_mmio_write_t write, void* userData) {
  // Both callbacks receive the same userData.
  Check(uc_mmio_map(engine_, address, size, read, userData, write, userData), "uc_mmio_map at " + Hex32(address));
}

void UnicornEngine::DropTranslations(std::uint32_t begin, std::uint32_t end) {
  Check(uc_ctl_remove_cache(engine_, begin, end), "uc_ctl_remove_cache");
}

uc_err UnicornEngine::Start(std::uint32_t begin, std::uint32_t until, std::uint64_t count) noexcept {
  // The 0 is Unicorn's timeout, meaning no time limit; only `until`, `count`, a stop or a fault
  // ends the run.
  return uc_emu_start(engine_, begin, until, 0, count);
}

uc_err UnicornEngine::Stop() noexcept { return uc_emu_stop(engine_); }

}  // namespace vorel::emulator
