// The registers of the i386 target as the GDB remote protocol carries them: the
// order, sizes and names of the target description's "org.gnu.gdb.i386.core"
// feature (general and segment registers, then the x87 unit), and the
// description itself, so that 'g' packets and the debugger agree byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vorel::debugger {

enum class I386Register : std::uint8_t {
  kEax, kEcx, kEdx, kEbx, kEsp, kEbp, kEsi, kEdi,
  kEip, kEflags, kCs, kSs, kDs, kEs, kFs, kGs,
  kSt0, kSt1, kSt2, kSt3, kSt4, kSt5, kSt6, kSt7,
  kFctrl, kFstat, kFtag, kFiseg, kFioff, kFoseg, kFooff, kFop,
};

inline constexpr std::size_t kI386RegisterCount = 32;
inline constexpr std::size_t kGeneralRegisterSize = 4;
inline constexpr std::size_t kX87DataRegisterSize = 10;  // 80-bit extended precision

struct I386RegisterInfo {
  const char* name;
  std::uint8_t size;  // bytes
  const char* type;   // as the target description names it
  const char* group;  // nullptr for the default group
};

const I386RegisterInfo& RegisterInfo(std::size_t number);

// Every register's bytes, little-endian, in protocol order.
class I386RegisterFile {
 public:
  static constexpr std::size_t kSize = 16 * kGeneralRegisterSize + 8 * kX87DataRegisterSize + 8 * kGeneralRegisterSize;

  static std::size_t Offset(std::size_t number);

  std::uint32_t Get(I386Register reg) const;
  void Set(I386Register reg, std::uint32_t value);
  std::span<std::uint8_t> Bytes(std::size_t number);
  std::span<const std::uint8_t> Bytes(std::size_t number) const;
  std::span<std::uint8_t> All() { return bytes_; }
  std::span<const std::uint8_t> All() const { return bytes_; }
  bool operator==(const I386RegisterFile&) const = default;

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

static_assert(I386RegisterFile::kSize == 176);

// The XML target description served as "target.xml".
const std::string& I386TargetDescription();

}  // namespace vorel::debugger
