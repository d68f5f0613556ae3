// The words of a guest fault's report, from what the processor told: an
// exception's vector, a refused memory access, a port access of a width the
// bus does not model.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <string>

#include "Platform/Emulator/GuestFault.h"

namespace vorel::emulator {

// "vector 13 (#GP general protection)"
std::string ExceptionDetail(std::uint32_t vector);

struct MemoryFault {
  FaultKind kind = FaultKind::kUnmappedAccess;
  bool fetch = false;  // the processor fetched code there
  std::string detail;  // "read of 4 byte(s) at 0x00500000, which is not mapped"
};
MemoryFault DescribeMemoryFault(uc_mem_type type, std::uint32_t address, int size);

// "in of 2 bytes from port 0x00000070: only 8 and 32 bits are modelled"
std::string PortWidthDetail(bool in, int size, std::uint32_t port);

}  // namespace vorel::emulator
