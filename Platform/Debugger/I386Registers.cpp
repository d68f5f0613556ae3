/*
 * Keeps the i386 register layout in one table and derives from it both the XML target description
 * and the byte offsets inside a register file. Get and Set reach their bytes through Bytes, which
 * locates a register with Offset and RegisterInfo, so the description sent to a debugger and the
 * stored layout agree on order and size.
 */
#include "Platform/Debugger/I386Registers.h"

#include <stdexcept>

namespace vorel::debugger {

namespace {

// The position is the register number: eax is 0, eip 8, st0 16, fctrl 24. I386Register values are
// cast to these indexes, so both must keep the same order. A missing entry would still compile but
// leave a null name.
constexpr std::array<I386RegisterInfo, kI386RegisterCount> kRegisters = {{
    {"eax", 4, "int32", nullptr},     {"ecx", 4, "int32", nullptr},
    {"edx", 4, "int32", nullptr},     {"ebx", 4, "int32", nullptr},
    {"esp", 4, "data_ptr", nullptr},  {"ebp", 4, "data_ptr", nullptr},
    {"esi", 4, "int32", nullptr},     {"edi", 4, "int32", nullptr},
    {"eip", 4, "code_ptr", nullptr},  {"eflags", 4, "i386_eflags", nullptr},
    {"cs", 4, "int32", nullptr},      {"ss", 4, "int32", nullptr},
    {"ds", 4, "int32", nullptr},      {"es", 4, "int32", nullptr},
    {"fs", 4, "int32", nullptr},      {"gs", 4, "int32", nullptr},
    {"st0", 10, "i387_ext", nullptr}, {"st1", 10, "i387_ext", nullptr},
    {"st2", 10, "i387_ext", nullptr}, {"st3", 10, "i387_ext", nullptr},
    {"st4", 10, "i387_ext", nullptr}, {"st5", 10, "i387_ext", nullptr},
    {"st6", 10, "i387_ext", nullptr}, {"st7", 10, "i387_ext", nullptr},
    {"fctrl", 4, "int", "float"},     {"fstat", 4, "int", "float"},
    {"ftag", 4, "int", "float"},      {"fiseg", 4, "int", "float"},
    {"fioff", 4, "int", "float"},     {"foseg", 4, "int", "float"},
    {"fooff", 4, "int", "float"},     {"fop", 4, "int", "float"},
}};

// The flag bits the debugger shows by name ("[ IF ZF ]").
struct FlagField {
  const char* name;
  unsigned bit;
};
// Each entry covers one bit, so start and end are equal in the XML. Bits without an entry, such as
// 12 and 13, get no field.
constexpr FlagField kEflagsFields[] = {
    {"CF", 0},  {"", 1},    {"PF", 2},  {"AF", 4},   {"ZF", 6},   {"SF", 7},   {"TF", 8},  {"IF", 9},
    {"DF", 10}, {"OF", 11}, {"NT", 14}, {"RF", 16},  {"VM", 17},  {"AC", 18},  {"VIF", 19}, {"VIP", 20},
    {"ID", 21},
};

std::string BuildDescription() {
  std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
      "<target version=\"1.0\">\n"
      "  <architecture>i386</architecture>\n"
      "  <feature name=\"org.gnu.gdb.i386.core\">\n"
      "    <flags id=\"i386_eflags\" size=\"4\">\n";
  for (const FlagField& field : kEflagsFields) {
    const std::string bit = std::to_string(field.bit);
    xml += "      <field name=\"" + std::string(field.name) + "\" start=\"" + bit + "\" end=\"" + bit + "\"/>\n";
  }
  xml += "    </flags>\n";
  for (std::size_t number = 0; number < kRegisters.size(); ++number) {
    const I386RegisterInfo& info = kRegisters[number];
    // Sizes are kept in bytes and described in bits: the 10 bytes of st0 become a bitsize of 80.
    xml += "    <reg name=\"" + std::string(info.name) + "\" bitsize=\"" + std::to_string(info.size * 8) +
           "\" type=\"" + info.type + "\" regnum=\"" + std::to_string(number) + "\"";
    if (info.group != nullptr) {
      xml += " group=\"" + std::string(info.group) + "\"";
    }
    xml += "/>\n";
  }
  xml += "  </feature>\n</target>\n";
  return xml;
}

}  // namespace

// A number past the table throws std::out_of_range.
const I386RegisterInfo& RegisterInfo(std::size_t number) { return kRegisters.at(number); }

// Sums the sizes of all earlier registers: st0 starts at 16 * 4 = 64, and fctrl at 64 + 8 * 10 =
// 144.
std::size_t I386RegisterFile::Offset(std::size_t number) {
  std::size_t offset = 0;
  for (std::size_t index = 0; index < number; ++index) {
    offset += RegisterInfo(index).size;
  }
  return offset;
}

std::uint32_t I386RegisterFile::Get(I386Register reg) const {
  std::uint32_t value = 0;
  const auto bytes = Bytes(static_cast<std::size_t>(reg));
  for (std::size_t index = 0; index < kGeneralRegisterSize; ++index) {
    // The lowest byte comes first: 78 56 34 12 reads as 0x12345678. Widening before the shift
    // keeps the top byte out of a signed int's sign bit.
    value |= std::uint32_t{bytes[index]} << (8 * index);
  }
  return value;
}

// Stores the lowest byte first, matching Get. Only four bytes are written, so a ten-byte x87
// register has to be filled through Bytes.
void I386RegisterFile::Set(I386Register reg, std::uint32_t value) {
  const auto bytes = Bytes(static_cast<std::size_t>(reg));
  for (std::size_t index = 0; index < kGeneralRegisterSize; ++index) {
    bytes[index] = static_cast<std::uint8_t>(value >> (8 * index));
  }
}

// The span points into this object: writes through it change the register, and it must not outlive
// the file.
std::span<std::uint8_t> I386RegisterFile::Bytes(std::size_t number) {
  return std::span<std::uint8_t>(bytes_).subspan(Offset(number), RegisterInfo(number).size);
}

std::span<const std::uint8_t> I386RegisterFile::Bytes(std::size_t number) const {
  return std::span<const std::uint8_t>(bytes_).subspan(Offset(number), RegisterInfo(number).size);
}

const std::string& I386TargetDescription() {
  // Built on the first call and kept, so the returned reference stays valid between calls.
  static const std::string description = BuildDescription();
  return description;
}

}  // namespace vorel::debugger
