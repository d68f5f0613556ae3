// The byte stream a GDB remote session runs over (a TCP connection, or a script
// in tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorel::debugger {

class GdbConnection {
 public:
  virtual ~GdbConnection() = default;
  // The next byte; nullopt once the peer has closed the connection or it failed.
  virtual std::optional<std::uint8_t> ReadByte() = 0;
  // Whether ReadByte would return at once (a byte, or the end of the connection).
  virtual bool HasInput() = 0;
  // False when the bytes could not be sent.
  virtual bool Write(std::string_view bytes) = 0;
};

}  // namespace vorel::debugger
