// Packets of the GDB remote serial protocol: "$payload#cc", where cc is the sum of
// the payload bytes modulo 256 in two hex digits, acknowledged by '+' (or '-' to
// ask for it again) until both sides agree to stop acknowledging. Binary payloads
// escape '#', '$', '}' and '*' as '}' followed by the byte XOR 0x20.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Debugger/GdbConnection.h"

namespace vorel::debugger {

// The largest packet either side sends, as offered to the debugger.
inline constexpr std::size_t kMaximumPacketSize = 0x4000;

std::uint8_t PacketChecksum(std::string_view payload);
// "$payload#cc" with the payload's special bytes escaped.
std::string FramePacket(std::string_view payload);

std::string ToHex(std::span<const std::uint8_t> bytes);
std::string TextToHex(std::string_view text);
// Pairs of hex digits; nullopt for an odd length or a character that is not one.
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view hex);
// A whole hex number of at most 64 bits; nullopt for anything else.
std::optional<std::uint64_t> ParseHexNumber(std::string_view hex);

class GdbPacketChannel {
 public:
  explicit GdbPacketChannel(GdbConnection& connection) : connection_(connection) {}

  // The next packet's payload, unescaped. nullopt when the connection closed or
  // the peer sent what the protocol does not allow; Error() then says which.
  std::optional<std::string> Receive();
  // While the machine runs: whether the debugger sent its interrupt (Ctrl-C),
  // without waiting. A closed connection sets Error().
  bool InterruptReceived();
  // Sends one packet and, while acknowledgements are on, waits for its '+'.
  bool Send(std::string_view payload);
  void StopAcknowledging() { acknowledging_ = false; }
  const std::string& Error() const { return error_; }

 private:
  std::optional<std::uint8_t> Read();
  bool Fail(std::string message);

  GdbConnection& connection_;
  bool acknowledging_ = true;
  std::string error_;
};

}  // namespace vorel::debugger
