// What stopped a run of guest code before it returned: the kind of fault, where
// (image, nearest symbol and offset), the instruction there and the registers.
#pragma once

#include <cstdint>
#include <string>

namespace vorel::emulator {

struct Registers {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  std::uint32_t esi = 0, edi = 0, ebp = 0, esp = 0;
  std::uint32_t eip = 0, eflags = 0;
};

// An address in guest code with the image and symbol it falls in; image and
// symbol are empty for an address outside every loaded image.
struct CodeLocation {
  std::uint32_t address = 0;
  std::string image;
  std::string symbol;
  std::uint32_t offset = 0;

  // "VorelEventWorkerPei.efi!CopyMem+0x1c (0x00201324)", or "0x00500000 (outside any image)".
  std::string Describe() const;
};

enum class FaultKind {
  kUnmappedAccess,
  kProtectedAccess,
  kUndefinedInstruction,
  kProcessorException,
  kRunaway,
  kHalted,
  kDeadLoop,
  kHostError,
};

const char* FaultKindName(FaultKind kind);

// A guest address as fault reports write it: "0x0020A1F4".
std::string Hex32(std::uint32_t value);

struct GuestFault {
  FaultKind kind = FaultKind::kHostError;
  std::string detail;      // what happened, e.g. "read of 4 bytes at 0x00500000"
  CodeLocation location;   // the instruction at fault
  std::string instruction; // its text, decoded by capstone
  Registers registers;

  // The whole report over several lines.
  std::string Describe() const;
};

}  // namespace vorel::emulator
