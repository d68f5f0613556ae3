// An owned Unicorn engine in IA32 protected mode, and the one place that calls
// Unicorn. Every call is checked: a failing one becomes an EmulatorError naming
// the call, or, for what hooks call (they must not throw), a result the caller
// looks at.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vorel::emulator {

void Check(uc_err status, const std::string& call);

class UnicornEngine {
 public:
  UnicornEngine();
  ~UnicornEngine();
  UnicornEngine(const UnicornEngine&) = delete;
  UnicornEngine& operator=(const UnicornEngine&) = delete;

  void Map(std::uint32_t address, std::uint32_t size, std::uint32_t protection);
  void Protect(std::uint32_t address, std::uint32_t size, std::uint32_t protection);
  void Write(std::uint32_t address, std::span<const std::uint8_t> bytes);
  // False when some byte of the range is not mapped.
  bool TryWrite(std::uint32_t address, std::span<const std::uint8_t> bytes) noexcept;
  std::vector<std::uint8_t> Read(std::uint32_t address, std::uint32_t size) const;
  // False when some byte of the range is not mapped.
  bool TryRead(std::uint32_t address, std::span<std::uint8_t> bytes) const;

  std::uint32_t Read32(std::uint32_t address) const;
  void Write32(std::uint32_t address, std::uint32_t value);

  // The processor's registers, to put back with RestoreContext.
  std::shared_ptr<uc_context> SaveContext() const;
  // The same into a context saved before, without allocating another.
  void SaveContext(uc_context& context) const;
  void RestoreContext(const std::shared_ptr<uc_context>& context);

  std::uint32_t Register(uc_x86_reg reg) const;
  void SetRegister(uc_x86_reg reg, std::uint32_t value);
  // For hooks, which must not throw: false when Unicorn refuses.
  bool TryRegister(uc_x86_reg reg, std::uint32_t& value) const noexcept;
  bool TrySetRegister(uc_x86_reg reg, std::uint32_t value) noexcept;
  // A register of any width (an x87 data register is ten bytes) as Unicorn
  // stores it; `bytes` must hold it whole.
  void ReadRegisterBytes(int reg, std::span<std::uint8_t> bytes) const;
  void WriteRegisterBytes(int reg, std::span<const std::uint8_t> bytes);

  // Adds a hook over [begin, end] (begin > end: everywhere); `instruction`
  // selects the instruction of a UC_HOOK_INSN hook.
  void AddHook(int type, void* callback, void* userData, std::uint64_t begin, std::uint64_t end,
               int instruction = -1);
  void MapDevice(std::uint32_t address, std::uint32_t size, uc_cb_mmio_read_t read, uc_cb_mmio_write_t write,
                 void* userData);
  // Drops the translations of [begin, end), so changed code or a new count
  // applies to it.
  void DropTranslations(std::uint32_t begin, std::uint32_t end);

  // Runs from `begin` until `until` is reached, `count` instructions have run
  // (0: no limit) or a hook stops it; the caller judges the result.
  uc_err Start(std::uint32_t begin, std::uint32_t until, std::uint64_t count) noexcept;
  // For hooks: asks the running emulation to stop.
  uc_err Stop() noexcept;

 private:
  uc_engine* engine_ = nullptr;
};

}  // namespace vorel::emulator
