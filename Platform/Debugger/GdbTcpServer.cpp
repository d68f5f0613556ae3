/*
 * Turns listen text into a bound IPv4 socket and the one accepted debugger into a buffered byte
 * connection. ParseListenAddress yields the address that the server's constructor resolves, binds
 * and listens on; Accept then waits, gives up the listening socket and passes the new descriptor
 * to a TcpConnection, which closes it when destroyed. Setup failures throw, while a failure on the
 * open connection comes back as an empty optional or false.
 */
#include "Platform/Debugger/GdbTcpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace vorel::debugger {

namespace {

constexpr std::size_t kReadBufferSize = 4096;

class TcpConnection final : public GdbConnection {
 public:
  explicit TcpConnection(int socket) : socket_(socket) {}
  ~TcpConnection() override { close(socket_); }

  // Blocks in recv only once the buffer is used up. A closed peer (0) and a socket error (-1) both
  // give an empty result.
  std::optional<std::uint8_t> ReadByte() override {
    if (next_ == filled_) {
      ssize_t count;
      do {
        count = recv(socket_, buffer_.data(), buffer_.size(), 0);
      } while (count < 0 && errno == EINTR);
      if (count <= 0) {
        return std::nullopt;
      }
      next_ = 0;
      filled_ = static_cast<std::size_t>(count);
    }
    return buffer_[next_++];
  }

  // Buffered bytes count first, since poll sees only what the kernel still holds. The zero timeout
  // keeps this from waiting. A peer's close also makes the socket readable, so the next ReadByte
  // reports the end.
  bool HasInput() override {
    pollfd readable{socket_, POLLIN, 0};
    return next_ != filled_ || poll(&readable, 1, 0) > 0;
  }

  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL: a debugger that went away is an error here, not SIGPIPE.
      const ssize_t count = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count <= 0) {
        return false;
      }
      // send may take only part of the bytes; the loop goes on with the rest.
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
  }

 private:
  int socket_;
  std::array<std::uint8_t, kReadBufferSize> buffer_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

ListenAddress ParseListenAddress(std::string_view text) {
  ListenAddress address;
  // The last colon splits host from port: "localhost:1234" names both, while "1234" and ":1234"
  // keep the loopback host.
  const auto colon = text.rfind(':');
  std::string_view port = text;
  if (colon != std::string_view::npos) {
    address.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
    if (address.host.empty()) {
      address.host = kLoopbackHost;
    }
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first non-digit, so the end check rejects "12x"; 70000 fits an
  // unsigned but fails the range check.
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || value > UINT16_MAX) {
    throw std::invalid_argument("'" + std::string(text) + "' is not [HOST:]PORT with a port from 0 to 65535");
  }
  address.port = static_cast<std::uint16_t>(value);
  return address;
}

GdbTcpServer::GdbTcpServer(const ListenAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  if (const int status = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); status != 0) {
    throw std::runtime_error("cannot listen on " + address.host + ": " + gai_strerror(status));
  }
  socket_ = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  const int reuse = 1;
  const bool bound = socket_ >= 0 && setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
                     bind(socket_, found->ai_addr, found->ai_addrlen) == 0 && listen(socket_, 1) == 0;
  freeaddrinfo(found);
  if (!bound) {
    const std::string message = SystemError("cannot listen on " + address.host + ":" + port);
    // A constructor that throws gets no destructor call, so the descriptor must be closed here.
    if (socket_ >= 0) {
      close(socket_);
    }
    throw std::runtime_error(message);
  }
  // Asking the socket gives the port the kernel chose when port 0 was requested.
  sockaddr_in local{};
  socklen_t length = sizeof local;
  getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
  char host[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &local.sin_addr, host, sizeof host);
  address_ = std::string(host) + ":" + std::to_string(ntohs(local.sin_port));
}

GdbTcpServer::~GdbTcpServer() {
  if (socket_ >= 0) {
    close(socket_);
  }
}

std::unique_ptr<GdbConnection> GdbTcpServer::Accept() {
  int connection;
  do {
    connection = accept(socket_, nullptr, nullptr);
  } while (connection < 0 && errno == EINTR);
  if (connection < 0) {
    throw std::runtime_error(SystemError("cannot accept a debugger on " + address_));
  }
  // From here no second debugger can connect. The -1 keeps the destructor from closing a
  // descriptor number that may since have been reused.
  close(socket_);
  socket_ = -1;
  // Packets are small and answered one by one: send each at once.
  const int noDelay = 1;
  setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  return std::make_unique<TcpConnection>(connection);
}

}  // namespace vorel::debugger
