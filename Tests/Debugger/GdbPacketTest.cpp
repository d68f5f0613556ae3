/*
 * Checks GDB remote packet framing, first through plain functions (framing, checksum, hex) and
 * then through a channel over a scripted connection. The channel tests queue the debugger's bytes
 * before the call, because the connection counts as closed once they run out. They then compare
 * the result, the error text and the exact bytes written back.
 */
#include "Platform/Debugger/GdbPacket.h"

#include <gtest/gtest.h>

#include "Tests/Debugger/ScriptedDebugger.h"

namespace vorel::test {
namespace {

using debugger::FramePacket;
using debugger::GdbPacketChannel;

TEST(GdbPacket, FramesWithTheChecksumAndEscapesTheMarkers) {
  EXPECT_EQ(FramePacket("OK"), "$OK#9a");
  EXPECT_EQ(FramePacket(""), "$#00");
  // '#', '$', '}' and '*' go as '}' and the byte XOR 0x20; the checksum covers
  // the escaped bytes.
  const std::string escaped = FramePacket(std::string("a#$}*b"));
  EXPECT_EQ(escaped.substr(0, 12), "$a}\x03}\x04}]}\nb#");
  EXPECT_EQ(escaped.substr(12), debugger::ToHex(std::vector<std::uint8_t>{
                                    debugger::PacketChecksum(escaped.substr(1, 10))}));
}

TEST(GdbPacket, HexNumbersAndBytes) {
  EXPECT_EQ(debugger::ParseHexNumber("0"), 0u);
  EXPECT_EQ(debugger::ParseHexNumber("DeadBeef"), 0xDEADBEEFu);
  EXPECT_EQ(debugger::ParseHexNumber("ffffffffffffffff"), UINT64_MAX);
  // The last entry has 17 digits, one more than 64 bits can hold; the others are empty, signed,
  // prefixed or contain a letter that is not hexadecimal.
  for (const char* bad : {"", "12g", "-1", "0x10", "10000000000000000"}) {
    EXPECT_FALSE(debugger::ParseHexNumber(bad)) << bad;
  }
  EXPECT_EQ(debugger::FromHex("00ff7A"), (std::vector<std::uint8_t>{0x00, 0xFF, 0x7A}));
  EXPECT_FALSE(debugger::FromHex("abc"));
  EXPECT_FALSE(debugger::FromHex("zz"));
  EXPECT_EQ(debugger::ToHex(std::vector<std::uint8_t>{0x01, 0xAB}), "01ab");
}

TEST(GdbPacketChannel, ReceivesAnUnescapedPayloadAndAcknowledgesIt) {
  ScriptedConnection connection;
  // The acknowledgement and the interrupt byte ahead of the packet are passed over. FramePacket
  // escapes the closing brace, so the payload received shows that the channel undoes the escape.
  connection.Send(std::string("+\x03") + FramePacket("X1000,1:}") + "-");
  GdbPacketChannel channel(connection);
  EXPECT_EQ(channel.Receive(), "X1000,1:}");
  EXPECT_EQ(connection.Output(), "+");
}

TEST(GdbPacketChannel, AsksAgainForABadChecksumAndGivesUpOnTheThird) {
  ScriptedConnection good;
  good.Send("$g#00");
  good.SendPacket("g");
  GdbPacketChannel retried(good);
  EXPECT_EQ(retried.Receive(), "g");
  EXPECT_EQ(good.Output(), "-+");

  ScriptedConnection bad;
  // The letter g is 0x67, so all three checksums are wrong. The first two draw a '-' each; the
  // third ends the attempt without one.
  bad.Send("$g#00$g#01$g#02");
  GdbPacketChannel refused(bad);
  EXPECT_FALSE(refused.Receive());
  EXPECT_EQ(bad.Output(), "--");
  EXPECT_EQ(refused.Error(), "bad packet: wrong checksum on 'g'");
}

TEST(GdbPacketChannel, EndsOnWhatTheProtocolDoesNotAllow) {
  struct Case {
    const char* name;
    std::string input;
    std::string error;
  };
  // The overlong payload is one byte past the limit. Its checksum is wrong too (16385 times 0x61
  // ends in 0x61, not 00), yet the length is what gets reported.
  const Case cases[] = {
      {"closed", "", "the debugger closed the connection"},
      {"closed inside a packet", "$qSupp", "the debugger closed the connection"},
      {"stray byte", "hello", "bad packet: byte 0x68 outside a packet"},
      {"overlong", "$" + std::string(debugger::kMaximumPacketSize + 1, 'a') + "#00",
       "bad packet: longer than 16384 bytes"},
  };
  for (const Case& each : cases) {
    ScriptedConnection connection;
    connection.Send(each.input);
    GdbPacketChannel channel(connection);
    EXPECT_FALSE(channel.Receive()) << each.name;
    EXPECT_EQ(channel.Error(), each.error) << each.name;
  }
}

TEST(GdbPacketChannel, SendsAgainOnARetransmitRequestAndStopsWaitingWithoutAcknowledgements) {
  ScriptedConnection connection;
  // The '-' makes the channel write the same packet again and the '+' completes it, so a single
  // Send consumes both bytes.
  connection.Send("-+");
  GdbPacketChannel channel(connection);
  EXPECT_TRUE(channel.Send("OK"));
  EXPECT_EQ(connection.Output(), "$OK#9a$OK#9a");

  channel.StopAcknowledging();
  EXPECT_TRUE(channel.Send("E01"));  // nothing left to read: no '+' is awaited
  EXPECT_EQ(connection.Output(), "$OK#9a$OK#9a$E01#a6");
}

TEST(GdbPacketChannel, ASendThatIsNotAcknowledgedFails) {
  ScriptedConnection connection;
  GdbPacketChannel channel(connection);
  EXPECT_FALSE(channel.Send("OK"));
  EXPECT_EQ(channel.Error(), "the debugger closed the connection");
}

}  // namespace
}  // namespace vorel::test
