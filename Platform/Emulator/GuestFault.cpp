/*
 * Puts a guest fault into words, from a single address up to the whole report with location,
 * instruction and registers.
 */
#include "Platform/Emulator/GuestFault.h"

#include <cstdio>

namespace vorel::emulator {

// The image is tested first because an address outside every image has no symbol either, and would
// otherwise read as "before any symbol".
std::string CodeLocation::Describe() const {
  // Names of any length go in; snprintf stops at 159 characters, and the address at the end is the
  // first part lost.
  char text[160];
  if (image.empty()) {
    std::snprintf(text, sizeof text, "0x%08X (outside any image)", address);
  } else if (symbol.empty()) {
    std::snprintf(text, sizeof text, "%s (0x%08X, before any symbol)", image.c_str(), address);
  } else {
    std::snprintf(text, sizeof text, "%s!%s+0x%X (0x%08X)", image.c_str(), symbol.c_str(), offset, address);
  }
  return text;
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The switch has no default, so a compiler can warn when a new kind lacks a name; the last return
// serves values outside the enumeration.
const char* FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kUnmappedAccess:
      return "unmapped access";
    case FaultKind::kProtectedAccess:
      return "protected access";
    case FaultKind::kUndefinedInstruction:
      return "undefined instruction";
    case FaultKind::kProcessorException:
      return "processor exception";
    case FaultKind::kRunaway:
      return "instruction budget exhausted";
    case FaultKind::kHalted:
      return "processor halted";
    case FaultKind::kDeadLoop:
      return "dead loop";
    case FaultKind::kHostError:
      return "host error";
  }
  return "unknown fault";
}

std::string GuestFault::Describe() const {
  // Every register prints as eight digits, so the text is always 140 characters and fits.
  char registersText[256];
  std::snprintf(registersText, sizeof registersText,
                "  eax=%08X ebx=%08X ecx=%08X edx=%08X\n  esi=%08X edi=%08X ebp=%08X esp=%08X\n"
                "  eip=%08X eflags=%08X\n",
                registers.eax, registers.ebx, registers.ecx, registers.edx, registers.esi, registers.edi,
                registers.ebp, registers.esp, registers.eip, registers.eflags);
  return std::string("guest fault: ") + FaultKindName(kind) + ": " + detail + "\n  at " + location.Describe() +
         "\n  instruction: " + instruction + "\n" + registersText;
}

}  // namespace vorel::emulator
