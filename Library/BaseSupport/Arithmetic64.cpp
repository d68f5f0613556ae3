/** @file
  64-bit multiply and divide built from 32-bit operations, so that the image
  needs no compiler helper routines.
**/
#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"

namespace {

constexpr UINT32 kBitsPerWord = 32;
constexpr UINT32 kBitsPerQuad = 64;

}

extern "C" {

UINT64 EFIAPI MultU64x32 (IN UINT64 Multiplicand, IN UINT32 Multiplier)
{
  UINT32 Low  = (UINT32)Multiplicand;
  UINT32 High = (UINT32)(Multiplicand >> kBitsPerWord);

  // Low x Multiplier needs all 64 bits; High x Multiplier only its low word.
  UINT64 LowProduct  = (UINT64)Low * Multiplier;
  UINT32 HighProduct = High * Multiplier;
  return LowProduct + ((UINT64)HighProduct << kBitsPerWord);
}

UINT64 EFIAPI DivU64x32Remainder (IN UINT64 Dividend, IN UINT32 Divisor, OUT UINT32 *Remainder OPTIONAL)
{
  ASSERT (Divisor != 0, "Divisor != 0");
  if (Divisor == 0) {
    if (Remainder != nullptr) {
      *Remainder = 0;
    }
    return 0;
  }

  // Shift-and-subtract long division, one quotient bit per step.
  UINT64 Quotient = 0;
  UINT64 Rest     = 0;
  for (UINT32 Bit = kBitsPerQuad; Bit > 0; Bit--) {
    Rest     = (Rest << 1) | ((Dividend >> (Bit - 1)) & 1);
    Quotient = Quotient << 1;
    if (Rest >= Divisor) {
      Rest     -= Divisor;
      Quotient |= 1;
    }
  }

  if (Remainder != nullptr) {
    *Remainder = (UINT32)Rest;
  }
  return Quotient;
}

}
