/*
 * Turns the raw values a processor hook gets, such as a vector, an access type or a port width,
 * into the detail text of a guest fault, and for memory also into its kind.
 */
#include "Platform/Emulator/FaultDetails.h"

#include <cstdio>
#include <iterator>

namespace vorel::emulator {

namespace {

// The vector is the index into the table, so the order of the names matters: 14 gives "#PF page
// fault". From 15 up the table has no entry and the general name is returned.
const char* ExceptionName(std::uint32_t vector) {
  static const char* const kNames[] = {"#DE divide error", "#DB debug",        "NMI",
                                       "#BP breakpoint",   "#OF overflow",     "#BR bound range",
                                       "#UD invalid opcode", "#NM no math unit", "#DF double fault",
                                       "coprocessor overrun", "#TS invalid TSS", "#NP segment not present",
                                       "#SS stack fault",  "#GP general protection", "#PF page fault"};
  return vector < std::size(kNames) ? kNames[vector] : "software interrupt";
}

}  // namespace

std::string ExceptionDetail(std::uint32_t vector) {
  // The longest text, a ten-digit vector with the longest name, takes 43 characters, so nothing is
  // cut.
  char detail[64];
  std::snprintf(detail, sizeof detail, "vector %u (%s)", vector, ExceptionName(vector));
  return detail;
}

MemoryFault DescribeMemoryFault(uc_mem_type type, std::uint32_t address, int size) {
  const char* access = "access";
  bool unmapped = true;
  MemoryFault fault;
  // A type not listed keeps the starting values and is reported as an unmapped "access" that is no
  // fetch.
  switch (type) {
    case UC_MEM_READ_UNMAPPED: access = "read"; break;
    case UC_MEM_WRITE_UNMAPPED: access = "write"; break;
    case UC_MEM_FETCH_UNMAPPED: access = "fetch"; fault.fetch = true; break;
    case UC_MEM_READ_PROT: access = "read"; unmapped = false; break;
    case UC_MEM_WRITE_PROT: access = "write"; unmapped = false; break;
    case UC_MEM_FETCH_PROT: access = "fetch"; unmapped = false; fault.fetch = true; break;
    default: break;
  }
  fault.kind = unmapped ? FaultKind::kUnmappedAccess : FaultKind::kProtectedAccess;
  fault.detail = std::string(access) + " of " + std::to_string(size) + " byte(s) at " + Hex32(address) +
                 (unmapped ? ", which is not mapped" : ", which the page's protection forbids");
  return fault;
}

// `in` picks both halves of the sentence, so direction and preposition agree.
std::string PortWidthDetail(bool in, int size, std::uint32_t port) {
  return (in ? "in of " : "out of ") + std::to_string(size) + (in ? " bytes from port " : " bytes to port ") +
         Hex32(port) + ": only 8 and 32 bits are modelled";
}

}  // namespace vorel::emulator
