/** @file
  8-bit and 32-bit I/O port input and output over the processor's port instructions.
**/
#include "Library/PortIoLib.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/ProcessorInstructions.h"

namespace {

// A 32-bit port is dword aligned.
constexpr UINT16 kDwordPortAlignmentMask = 3;

}

extern "C" {

UINT8 EFIAPI PortRead8 (IN UINT16 Port)
{
  return CpuIoRead8 (Port);
}

VOID EFIAPI PortWrite8 (IN UINT16 Port, IN UINT8 Value)
{
  CpuIoWrite8 (Port, Value);
}

// After the assertion the access is made on the port the caller passed.
UINT32 EFIAPI PortRead32 (IN UINT16 Port)
{
  ASSERT ((Port & kDwordPortAlignmentMask) == 0, "(Port & 3) == 0");
  return CpuIoRead32 (Port);
}

VOID EFIAPI PortWrite32 (IN UINT16 Port, IN UINT32 Value)
{
  ASSERT ((Port & kDwordPortAlignmentMask) == 0, "(Port & 3) == 0");
  CpuIoWrite32 (Port, Value);
}

}
