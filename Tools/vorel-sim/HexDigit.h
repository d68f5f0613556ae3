// The value of one hex digit, for the readers of hex text (scenario payloads,
// record dumps).
#pragma once

namespace vorel::sim {

// 0 to 15, or -1 for a character that is not a hex digit.
constexpr int HexDigitValue(char digit) {
  constexpr int kTen = 10;
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + kTen;
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + kTen;
  }
  return -1;
}

}  // namespace vorel::sim
