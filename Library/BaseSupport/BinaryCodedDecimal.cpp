/** @file
  Conversion between binary-coded decimal digit pairs and binary values.
**/
#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"

namespace {

constexpr UINT8 kBcdTensShift   = 4;
constexpr UINT8 kBcdUnitsMask   = 0x0F;
constexpr UINT8 kBcdLimit       = 0xA0;  // first byte whose tens digit is not decimal
constexpr UINT8 kBcdDigitLimit  = 0x0A;
constexpr UINT8 kDecimalLimit   = 100;
constexpr UINT8 kDecimalBase    = 10;

}

extern "C" {

UINT8 EFIAPI BcdToDecimal (IN UINT8 Value)
{
  ASSERT (Value < kBcdLimit, "Value < 0xa0");
  ASSERT ((Value & kBcdUnitsMask) < kBcdDigitLimit, "(Value & 0xf) < 0xa");
  return (UINT8)((Value >> kBcdTensShift) * kDecimalBase + (Value & kBcdUnitsMask));
}

UINT8 EFIAPI DecimalToBcd (IN UINT8 Value)
{
  ASSERT (Value < kDecimalLimit, "Value < 100");
  return (UINT8)(((Value / kDecimalBase) << kBcdTensShift) | (Value % kDecimalBase));
}

}
