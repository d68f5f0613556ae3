/*
 * Decodes one IA32 instruction and, if it is a plain mov to memory, works out where it stores, how
 * many bytes, and how long it is. The bytes are walked in encoding order by a single cursor:
 * optional operand-size prefix, opcode, ModR/M, SIB, displacement. The immediate is only counted,
 * never read. Anything else gives an empty result, so a caller never gets a length for an
 * instruction that was not recognised.
 */
#include "Platform/HostCpu/PlainStore.h"

#include <cstring>

namespace vorel::hostcpu {

namespace {

constexpr std::uint8_t kOperandSizePrefix = 0x66;
constexpr std::uint8_t kMovRegisterToMemory8 = 0x88;
constexpr std::uint8_t kMovRegisterToMemory = 0x89;
constexpr std::uint8_t kMovImmediateToMemory8 = 0xC6;
constexpr std::uint8_t kMovImmediateToMemory = 0xC7;
// ModR/M: mod (bits 6-7), reg (3-5), r/m (0-2); SIB: scale (6-7), index (3-5), base (0-2).
constexpr unsigned kModShift = 6;
constexpr unsigned kRegShift = 3;
constexpr std::uint8_t kFieldMask = 7;
constexpr std::uint8_t kModNoDisplacement = 0;
constexpr std::uint8_t kModDisplacement8 = 1;
constexpr std::uint8_t kModDisplacement32 = 2;
constexpr std::uint8_t kModRegister = 3;
constexpr std::uint8_t kRmSib = 4;
constexpr std::uint8_t kRmDisplacementOnly = 5;  // with mod 0
constexpr std::uint8_t kSibNoIndex = 4;
constexpr std::uint8_t kSibNoBase = 5;  // with mod 0
constexpr std::uint8_t kWordSize = 2;
constexpr std::uint8_t kDwordSize = 4;

std::uint32_t Read32(const std::uint8_t* bytes) {
  std::uint32_t value;
  // Copied because a displacement may lie at any alignment.
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

// The caller must supply enough readable bytes: up to 8 are read, for prefix, opcode, ModR/M, SIB
// and a 32-bit displacement.
std::optional<PlainStore> DecodePlainStore(const std::uint8_t* code, const GeneralRegisters& registers) {
  std::uint8_t at = 0;
  const bool wordOperand = code[at] == kOperandSizePrefix;
  if (wordOperand) {
    at++;
  }
  const std::uint8_t opcode = code[at++];
  const std::uint8_t wide = wordOperand ? kWordSize : kDwordSize;
  std::uint8_t size = 1;
  std::uint8_t immediate = 0;
  switch (opcode) {
    case kMovRegisterToMemory8:
      break;
    case kMovRegisterToMemory:
      size = wide;
      break;
    case kMovImmediateToMemory8:
      immediate = 1;
      break;
    case kMovImmediateToMemory:
      size = wide;
      immediate = wide;
      break;
    // Other prefixes end here too, including a second 0x66, since only one is consumed above.
    default:
      return std::nullopt;
  }
  const std::uint8_t modrm = code[at++];
  const std::uint8_t mod = modrm >> kModShift;
  const std::uint8_t reg = (modrm >> kRegShift) & kFieldMask;
  const std::uint8_t rm = modrm & kFieldMask;
  // A register destination is no store; the immediate forms take reg 0 only.
  if (mod == kModRegister || (immediate != 0 && reg != 0)) {
    return std::nullopt;
  }
  std::uint32_t address = 0;
  if (rm == kRmSib) {
    const std::uint8_t sib = code[at++];
    const std::uint8_t index = (sib >> kRegShift) & kFieldMask;
    const std::uint8_t base = sib & kFieldMask;
    // Index 4 would be ESP, which cannot be an index; the encoding means no index.
    if (index != kSibNoIndex) {
      // SIB 0x8B has scale 2, index 1 and base 3, giving EBX + ECX * 4.
      address += registers[index] << (sib >> kModShift);
    }
    // Base 5 means EBP unless mod is 0, where a 32-bit displacement takes its place.
    if (base == kSibNoBase && mod == kModNoDisplacement) {
      address += Read32(code + at);
      at += sizeof(std::uint32_t);
    } else {
      address += registers[base];
    }
  } else if (rm == kRmDisplacementOnly && mod == kModNoDisplacement) {
    address += Read32(code + at);
    at += sizeof(std::uint32_t);
  } else {
    address += registers[rm];
  }
  if (mod == kModDisplacement8) {
    // Sign-extended, so 0xFC becomes 0xFFFFFFFC and the wrapping addition subtracts 4.
    address += static_cast<std::uint32_t>(static_cast<std::int8_t>(code[at]));
    at += 1;
  } else if (mod == kModDisplacement32) {
    address += Read32(code + at);
    at += sizeof(std::uint32_t);
  }
  // The bytes 66 C7 45 FC 34 12 store 2 bytes at EBP - 4: the cursor ends at 4 and the 2 immediate
  // bytes make the length 6.
  return PlainStore{address, size, static_cast<std::uint8_t>(at + immediate)};
}

}  // namespace vorel::hostcpu
