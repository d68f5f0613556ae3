// IA32 instruction decoding with capstone: the text of one instruction for fault
// reports, and a linear decode of a code section to find every instruction of a
// kind (the emulator hooks each RDTSC and PAUSE at its decoded address).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace vorel::emulator {

enum class InstructionKind { kRdtsc, kPause };

// One instruction of a translated block, as the block hook needs it.
struct BlockInstruction {
  std::uint32_t address = 0;
  bool portAccess = false;  // in or out
  // It may write memory: a store, a push, a string store (a call's return
  // address aside, which a loop writes alike on every pass).
  bool storesMemory = false;
};

struct DecodedInstruction {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  InstructionKind kind = InstructionKind::kRdtsc;
};

class Disassembler {
 public:
  Disassembler();
  ~Disassembler();
  Disassembler(const Disassembler&) = delete;
  Disassembler& operator=(const Disassembler&) = delete;

  // "rdtsc" or "mov eax, dword ptr [0x500000]" for the instruction that starts
  // `bytes`; the bytes in hex when they decode to no instruction.
  std::string Describe(std::span<const std::uint8_t> bytes, std::uint32_t address) const;

  // Every instruction of the given kinds in `code`, decoded from its first byte
  // to its end; bytes that decode to nothing are stepped over one at a time.
  std::vector<DecodedInstruction> Find(std::span<const std::uint8_t> code, std::uint32_t address,
                                       std::initializer_list<InstructionKind> kinds) const;

  // The instructions of a translated block, in order, decoded from its first
  // byte; a byte that decodes to nothing ends the list.
  std::vector<BlockInstruction> DecodeBlock(std::span<const std::uint8_t> code, std::uint32_t address) const;

 private:
  std::size_t handle_ = 0;
};

}  // namespace vorel::emulator
