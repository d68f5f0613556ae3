/*
 * Frames, checks and unescapes the packets exchanged with a debugger, and converts between bytes
 * and hex text. Outgoing payloads go through FramePacket and are written again when the peer asks;
 * incoming ones are collected raw, verified against their checksum and only then unescaped. All
 * reads of the channel pass through Read, so a closed connection is recorded in one place. The
 * first failure stays in error_ and is what Error() reports from then on.
 */
#include "Platform/Debugger/GdbPacket.h"

#include <cstdio>

namespace vorel::debugger {

namespace {

constexpr char kPacketStart = '$';
constexpr char kChecksumMark = '#';
constexpr char kEscape = '}';
constexpr char kRunLength = '*';
constexpr std::uint8_t kEscapeXor = 0x20;
constexpr char kAcknowledge = '+';
constexpr char kRetransmit = '-';
constexpr std::uint8_t kInterrupt = 0x03;  // Ctrl-C from the debugger
// Bad checksums in a row before the session gives up on the peer.
constexpr int kMaximumRetries = 3;

constexpr char kHexDigits[] = "0123456789abcdef";

std::optional<std::uint8_t> HexDigit(char character) {
  if (character >= '0' && character <= '9') return static_cast<std::uint8_t>(character - '0');
  if (character >= 'a' && character <= 'f') return static_cast<std::uint8_t>(character - 'a' + 10);
  if (character >= 'A' && character <= 'F') return static_cast<std::uint8_t>(character - 'A' + 10);
  return std::nullopt;
}

std::string ByteText(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", byte);
  return text;
}

}  // namespace

std::uint8_t PacketChecksum(std::string_view payload) {
  std::uint8_t sum = 0;
  for (char character : payload) {
    // The sum wraps modulo 256. The cast to unsigned keeps bytes of 0x80 and above from being
    // added as negative numbers.
    sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(character));
  }
  return sum;
}

std::string FramePacket(std::string_view payload) {
  std::string escaped;
  for (char character : payload) {
    if (character == kPacketStart || character == kChecksumMark || character == kEscape || character == kRunLength) {
      escaped.push_back(kEscape);
      // '#' (0x23) goes out as '}' and 0x03, so a '#' in the payload cannot be taken for the end
      // of the packet.
      escaped.push_back(static_cast<char>(character ^ kEscapeXor));
    } else {
      escaped.push_back(character);
    }
  }
  // The checksum covers the bytes as sent, escapes included, which is also how Receive checks it.
  // "OK" sums to 0x4F + 0x4B = 0x9A and is framed as "$OK#9a".
  const std::uint8_t sum = PacketChecksum(escaped);
  return kPacketStart + escaped + kChecksumMark + kHexDigits[sum >> 4] + kHexDigits[sum & 0xF];
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  std::string hex;
  for (std::uint8_t byte : bytes) {
    hex.push_back(kHexDigits[byte >> 4]);
    hex.push_back(kHexDigits[byte & 0xF]);
  }
  return hex;
}

std::string TextToHex(std::string_view text) {
  return ToHex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t index = 0; index < hex.size(); index += 2) {
    const auto high = HexDigit(hex[index]);
    const auto low = HexDigit(hex[index + 1]);
    if (!high || !low) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
  }
  return bytes;
}

std::optional<std::uint64_t> ParseHexNumber(std::string_view hex) {
  constexpr std::size_t kMaximumDigits = 16;
  // Sixteen digits fill 64 bits exactly, so the shifts below cannot lose any. Empty text is
  // refused rather than read as zero.
  if (hex.empty() || hex.size() > kMaximumDigits) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char character : hex) {
    const auto digit = HexDigit(character);
    if (!digit) {
      return std::nullopt;
    }
    value = value << 4 | *digit;
  }
  return value;
}

std::optional<std::uint8_t> GdbPacketChannel::Read() {
  auto byte = connection_.ReadByte();
  if (!byte) {
    Fail("the debugger closed the connection");
  }
  return byte;
}

// Keeps only the first message, so a later failure cannot hide the cause. Returning false lets
// callers fail and report in one statement.
bool GdbPacketChannel::Fail(std::string message) {
  if (error_.empty()) {
    error_ = std::move(message);
  }
  return false;
}

// Loops until one intact packet has arrived. The count of bad checksums covers this call only and
// is not reset by stray bytes between attempts.
std::optional<std::string> GdbPacketChannel::Receive() {
  int badChecksums = 0;
  while (true) {
    auto byte = Read();
    if (!byte) {
      return std::nullopt;
    }
    // Stray acknowledgements and an interrupt while stopped change nothing.
    if (*byte == kAcknowledge || *byte == kRetransmit || *byte == kInterrupt) {
      continue;
    }
    if (*byte != kPacketStart) {
      Fail("bad packet: byte " + ByteText(*byte) + " outside a packet");
      return std::nullopt;
    }
    std::string raw;
    for (byte = Read(); byte && *byte != kChecksumMark; byte = Read()) {
      // Checked before the byte is added, so a payload of exactly kMaximumPacketSize raw bytes
      // still passes. The limit counts escaped bytes and leaves out the framing.
      if (raw.size() == kMaximumPacketSize) {
        Fail("bad packet: longer than " + std::to_string(kMaximumPacketSize) + " bytes");
        return std::nullopt;
      }
      raw.push_back(static_cast<char>(*byte));
    }
    // The checksum digits are read only if the loop ended at '#'. A connection that closed at any
    // point leaves low empty, with the error already set by Read.
    const auto high = byte ? Read() : std::nullopt;
    const auto low = high ? Read() : std::nullopt;
    if (!low) {
      return std::nullopt;
    }
    const auto sent = FromHex(std::string{static_cast<char>(*high), static_cast<char>(*low)});
    if (!sent || (*sent)[0] != PacketChecksum(raw)) {
      // Without acknowledgements there is no way to ask for the packet again, so the first bad
      // checksum is final. With them, two are answered by '-' and the third ends the session.
      if (!acknowledging_ || ++badChecksums == kMaximumRetries) {
        Fail("bad packet: wrong checksum on '" + raw.substr(0, 40) + "'");
        return std::nullopt;
      }
      connection_.Write(std::string_view(&kRetransmit, 1));
      continue;
    }
    if (acknowledging_) {
      connection_.Write(std::string_view(&kAcknowledge, 1));
    }
    std::string payload;
    for (std::size_t index = 0; index < raw.size(); ++index) {
      // Drops the '}' and restores the byte after it: '}' and 0x03 become '#'. A '}' at the very
      // end has nothing to escape and is kept as it is.
      if (raw[index] == kEscape && index + 1 < raw.size()) {
        payload.push_back(static_cast<char>(raw[++index] ^ kEscapeXor));
      } else {
        payload.push_back(raw[index]);
      }
    }
    return payload;
  }
}

bool GdbPacketChannel::InterruptReceived() {
  // Drains only what is already waiting, so a running machine is not held up. Acknowledgements are
  // skipped, and a failure sets error_, which ends the loop.
  while (error_.empty() && connection_.HasInput()) {
    const auto byte = Read();
    if (byte == kInterrupt) {
      return true;
    }
    if (byte && *byte != kAcknowledge && *byte != kRetransmit) {
      // A running machine takes no packets: all-stop only.
      Fail("bad packet: byte " + ByteText(*byte) + " while the machine runs");
    }
  }
  return false;
}

bool GdbPacketChannel::Send(std::string_view payload) {
  const std::string packet = FramePacket(payload);
  // The whole packet is written at most kMaximumRetries times; only a '-' leads to another
  // attempt. A closed connection or an unexpected byte ends the call at once.
  for (int attempt = 0; attempt < kMaximumRetries; ++attempt) {
    if (!connection_.Write(packet)) {
      return Fail("the connection to the debugger failed");
    }
    if (!acknowledging_) {
      return true;
    }
    const auto answer = Read();
    if (!answer) {
      return false;
    }
    if (*answer == kAcknowledge) {
      return true;
    }
    if (*answer != kRetransmit) {
      return Fail("bad packet: byte " + ByteText(*answer) + " instead of an acknowledgement");
    }
  }
  return Fail("the debugger refused a packet " + std::to_string(kMaximumRetries) + " times");
}

}  // namespace vorel::debugger
