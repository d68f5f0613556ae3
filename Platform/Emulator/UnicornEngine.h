// An owned Unicorn engine in IA32 protected mode. Every Unicorn call goes through
// Check, so a failing call becomes an EmulatorError naming the call.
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

  uc_engine* get() const { return engine_; }

  void Map(std::uint32_t address, std::uint32_t size, std::uint32_t protection);
  // Guest memory backed by host memory the caller owns (and keeps alive), which
  // the host then reads and writes directly.
  void MapHostMemory(std::uint32_t address, std::span<std::uint8_t> memory, std::uint32_t protection);
  void Protect(std::uint32_t address, std::uint32_t size, std::uint32_t protection);
  void Write(std::uint32_t address, std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> Read(std::uint32_t address, std::uint32_t size) const;
  // False when some byte of the range is not mapped.
  bool TryRead(std::uint32_t address, std::span<std::uint8_t> bytes) const;

  std::uint32_t Read32(std::uint32_t address) const;
  void Write32(std::uint32_t address, std::uint32_t value);

  // The processor's registers, to put back with RestoreContext.
  std::shared_ptr<uc_context> SaveContext() const;
  void RestoreContext(const std::shared_ptr<uc_context>& context);

  std::uint32_t Register(uc_x86_reg reg) const;
  void SetRegister(uc_x86_reg reg, std::uint32_t value);
  // For hooks, which must not throw: false when Unicorn refuses.
  bool TryRegister(uc_x86_reg reg, std::uint32_t& value) const noexcept;
  bool TrySetRegister(uc_x86_reg reg, std::uint32_t value) noexcept;

 private:
  uc_engine* engine_ = nullptr;
};

}  // namespace vorel::emulator
