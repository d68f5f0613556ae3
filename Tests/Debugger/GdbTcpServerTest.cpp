/*
 * Covers the parsing of listen addresses and then a real TCP exchange between the server and a
 * client thread in the same process. Binding to port 0 lets the system choose a free port, which
 * Address() reports, so the tests need no fixed port.
 */
#include "Platform/Debugger/GdbTcpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace vorel::test {
namespace {

using debugger::ListenAddress;
using debugger::ParseListenAddress;

TEST(ListenAddress, ThePortAloneListensOnLoopbackOnly) {
  struct Case {
    const char* text;
    const char* host;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"1234", "127.0.0.1", 1234},
      {":1234", "127.0.0.1", 1234},
      {"0", "127.0.0.1", 0},
      {"0.0.0.0:65535", "0.0.0.0", 65535},
      {"localhost:7", "localhost", 7},
  };
  for (const Case& each : cases) {
    const ListenAddress address = ParseListenAddress(each.text);
    EXPECT_EQ(address.host, each.host) << each.text;
    EXPECT_EQ(address.port, each.port) << each.text;
  }
  // 65536 is one more than a 16-bit port can hold; the other entries lack a port, have a stray
  // separator or are not plain decimal digits.
  for (const char* bad : {"", "host", "65536", "localhost:", "1:2:", "127.0.0.1:-1", "12 34", "0x10"}) {
    EXPECT_THROW(ParseListenAddress(bad), std::invalid_argument) << bad;
  }
}

TEST(GdbTcpServer, AcceptsOneDebuggerOnTheBoundPortAndCarriesItsBytes) {
  debugger::GdbTcpServer server(ParseListenAddress("0"));
  const std::string& address = server.Address();
  ASSERT_EQ(address.substr(0, 10), "127.0.0.1:");
  const int port = std::stoi(address.substr(10));
  ASSERT_GT(port, 0);

  // The client needs its own thread because Accept waits for a connection and the client in turn
  // waits for the '+' that is written after it.
  std::thread peer([port] {
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    if (connect(connection, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
      write(connection, "$?#3f", 5);
      char answer[2] = {};
      read(connection, answer, 1);
    }
    close(connection);
  });
  const auto connection = server.Accept();
  std::string received;
  for (int index = 0; index < 5; ++index) {
    // A missing byte becomes '!', so a short read shows up in the comparison below.
    received.push_back(static_cast<char>(connection->ReadByte().value_or('!')));
  }
  EXPECT_EQ(received, "$?#3f");
  EXPECT_TRUE(connection->Write("+"));
  // Joining first guarantees that the client has closed its socket before the end of input is
  // expected.
  peer.join();
  EXPECT_EQ(connection->ReadByte(), std::nullopt) << "the peer closed";
  // The system may still buffer the first write before it learns of the close, so it is enough
  // that one of the two fails.
  EXPECT_FALSE(connection->Write(std::string(1 << 20, 'x')) && connection->Write("x"))
      << "writing to a closed peer fails instead of raising SIGPIPE";
}

TEST(GdbTcpServer, AnAddressThatCannotBeBoundIsAnError) {
  debugger::GdbTcpServer taken(ParseListenAddress("0"));
  // The port alone resolves to the same loopback host, so the second server collides with the one
  // still held in taken.
  const std::string port = taken.Address().substr(taken.Address().rfind(':') + 1);
  EXPECT_THROW(debugger::GdbTcpServer(ParseListenAddress(port)), std::runtime_error);
  EXPECT_THROW(debugger::GdbTcpServer(ParseListenAddress("192.0.2.1:0")), std::runtime_error)
      << "an address of no interface here";
}

}  // namespace
}  // namespace vorel::test
