/*
 * Wraps one capstone handle for 32-bit x86. Describe, Find and DecodeBlock each walk the bytes
 * with cs_disasm_iter and a single reused buffer, but treat undecodable bytes differently:
 * Describe prints them, Find steps over them and DecodeBlock stops there.
 */
#include "Platform/Emulator/Disassembler.h"

#include <capstone/capstone.h>

#include <algorithm>
#include <cstdio>

#include "Platform/Emulator/EmulatorError.h"

namespace vorel::emulator {

namespace {

unsigned CapstoneId(InstructionKind kind) {
  switch (kind) {
    case InstructionKind::kRdtsc:
      return X86_INS_RDTSC;
    case InstructionKind::kPause:
      return X86_INS_PAUSE;
  }
  return X86_INS_INVALID;
}

// An explicit memory operand written, or the stack pointer moved down by a push
// of some kind; calls, returns and pops move it too but store nothing else.
bool StoresMemory(const cs_insn& instruction) {
  // The detail is filled in because the constructor turns CS_OPT_DETAIL on; without it this
  // pointer would be null.
  const cs_x86& x86 = instruction.detail->x86;
  for (std::uint8_t index = 0; index < x86.op_count; index++) {
    if (x86.operands[index].type == X86_OP_MEM && (x86.operands[index].access & CS_AC_WRITE) != 0) {
      return true;
    }
  }
  const unsigned id = instruction.id;
  if (id == X86_INS_CALL || id == X86_INS_RET || id == X86_INS_POP || id == X86_INS_POPAL || id == X86_INS_POPFD ||
      id == X86_INS_LEAVE) {
    return false;
  }
  const cs_detail& detail = *instruction.detail;
  // regs_write lists implicit writes, so `push eax` is found here through ESP, while `sub esp, 8`,
  // which names ESP as an operand and stores nothing, is not.
  return std::find(detail.regs_write, detail.regs_write + detail.regs_write_count, X86_REG_ESP) !=
         detail.regs_write + detail.regs_write_count;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    // Room for a space, two digits and the terminator.
    char hex[4];
    std::snprintf(hex, sizeof hex, text.empty() ? "%02x" : " %02x", byte);
    text += hex;
  }
  return text;
}

// Capstone's one-instruction buffer, freed whatever happens.
class Decoded {
 public:
  // cs_malloc allocates the detail part too, but only if the handle already has the detail option
  // on.
  explicit Decoded(csh handle) : instruction_(cs_malloc(handle)) {
    if (instruction_ == nullptr) {
      throw EmulatorError("capstone could not allocate an instruction");
    }
  }
  ~Decoded() { cs_free(instruction_, 1); }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
  cs_insn* get() const { return instruction_; }

 private:
  cs_insn* instruction_;
};

}  // namespace

Disassembler::Disassembler() {
  csh handle = 0;
  if (const cs_err status = cs_open(CS_ARCH_X86, CS_MODE_32, &handle); status != CS_ERR_OK) {
    throw EmulatorError(std::string("capstone could not open IA32 mode: ") + cs_strerror(status));
  }
  cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);
  handle_ = handle;
}

Disassembler::~Disassembler() {
  // cs_close takes a pointer to a csh and clears what it points to, so it is given a local copy.
  csh handle = handle_;
  cs_close(&handle);
}

std::string Disassembler::Describe(std::span<const std::uint8_t> bytes, std::uint32_t address) const {
  Decoded decoded(handle_);
  const std::uint8_t* code = bytes.data();
  std::size_t size = bytes.size();
  std::uint64_t at = address;
  // On success the call moves code, size and at forward, which does not matter here as one
  // instruction is wanted. Empty input fails as well and gives the text without any hex bytes.
  if (!cs_disasm_iter(handle_, &code, &size, &at, decoded.get())) {
    return "(no instruction: " + HexBytes(bytes.first(std::min<std::size_t>(bytes.size(), 8))) + ")";
  }
  std::string text = decoded.get()->mnemonic;
  if (decoded.get()->op_str[0] != '\0') {
    text += std::string(" ") + decoded.get()->op_str;
  }
  return text;
}

std::vector<DecodedInstruction> Disassembler::Find(std::span<const std::uint8_t> code, std::uint32_t address,
                                                    std::initializer_list<InstructionKind> kinds) const {
  Decoded decoded(handle_);
  std::vector<DecodedInstruction> found;
  const std::uint8_t* next = code.data();
  std::size_t left = code.size();
  std::uint64_t at = address;
  while (left > 0) {
    if (!cs_disasm_iter(handle_, &next, &left, &at, decoded.get())) {
      // A failed decode leaves the three cursors where they were, so they are moved by hand;
      // otherwise the loop would never end. Moving them together keeps the reported addresses in
      // step with the bytes.
      next++;
      left--;
      at++;
      continue;
    }
    for (const InstructionKind kind : kinds) {
      if (decoded.get()->id == CapstoneId(kind)) {
        found.push_back({static_cast<std::uint32_t>(decoded.get()->address), decoded.get()->size, kind});
      }
    }
  }
  return found;
}

std::vector<BlockInstruction> Disassembler::DecodeBlock(std::span<const std::uint8_t> code,
                                                        std::uint32_t address) const {
  Decoded decoded(handle_);
  std::vector<BlockInstruction> instructions;
  const std::uint8_t* next = code.data();
  std::size_t left = code.size();
  std::uint64_t at = address;
  // The list is empty when the first byte does not decode; BlockCache::Decode then puts in an
  // entry of its own.
  while (left > 0 && cs_disasm_iter(handle_, &next, &left, &at, decoded.get())) {
    const unsigned id = decoded.get()->id;
    instructions.push_back({static_cast<std::uint32_t>(decoded.get()->address), id == X86_INS_IN || id == X86_INS_OUT,
                            StoresMemory(*decoded.get())});
  }
  return instructions;
}

}  // namespace vorel::emulator
