// Where a GDB remote session listens ("[HOST:]PORT", the loopback address unless
// a host is given) and the TCP connection it runs over. One debugger is
// accepted; then the listening socket closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Debugger/GdbConnection.h"

namespace vorel::debugger {

inline constexpr const char* kLoopbackHost = "127.0.0.1";

struct ListenAddress {
  std::string host = kLoopbackHost;
  std::uint16_t port = 0;  // 0: any free port
};

// Throws std::invalid_argument with a message naming what is wrong.
ListenAddress ParseListenAddress(std::string_view text);

class GdbTcpServer {
 public:
  // Throws std::runtime_error when the address cannot be bound.
  explicit GdbTcpServer(const ListenAddress& address);
  ~GdbTcpServer();
  GdbTcpServer(const GdbTcpServer&) = delete;
  GdbTcpServer& operator=(const GdbTcpServer&) = delete;

  // "127.0.0.1:1234", with the port actually bound.
  const std::string& Address() const { return address_; }
  // Waits for the debugger; throws std::runtime_error when accepting fails.
  std::unique_ptr<GdbConnection> Accept();

 private:
  int socket_ = -1;
  std::string address_;
};

}  // namespace vorel::debugger
