// A plain store of IA32 code, decoded from its bytes and the registers it runs
// with: a `mov` of a register or an immediate to memory, of 8, 16 or 32 bits,
// with 32-bit addressing. Such a store changes nothing but the bytes it stores,
// so a store that is to be dropped can be stepped over.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vorel::hostcpu {

struct PlainStore {
  std::uint32_t address;  // the first byte stored
  std::uint8_t size;      // bytes stored: 1, 2 or 4
  std::uint8_t length;    // bytes of the instruction
};

// The general registers in the instruction set's numbering: EAX, ECX, EDX, EBX,
// ESP, EBP, ESI, EDI.
using GeneralRegisters = std::array<std::uint32_t, 8>;

// The store the instruction at `code` makes; empty for any other instruction.
std::optional<PlainStore> DecodePlainStore(const std::uint8_t* code, const GeneralRegisters& registers);

}  // namespace vorel::hostcpu
