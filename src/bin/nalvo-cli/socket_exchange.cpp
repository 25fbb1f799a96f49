// The exchange over a POSIX TCP socket to the loopback address.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bridge_exchange.hpp"
#include "utf8.hpp"

namespace nalvo::cli {
namespace {

class SocketHandle {
 public:
  explicit SocketHandle(int fd) : fd_(fd) {}
  ~SocketHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

ExchangeOutcome system_failure() { return ExchangeOutcome{false, {}, std::strerror(errno)}; }

// Writes all of `line`; MSG_NOSIGNAL so a server that closes early gives an error, not SIGPIPE.
bool send_all(int fd, const std::string& line) {
  std::size_t sent = 0;
  while (sent < line.size()) {
    ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the end of the stream.
bool receive_all(int fd, std::string& text) {
  char buffer[8192];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

ExchangeOutcome exchange_bridge_request(std::uint16_t port, const std::string& line) {
  SocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return system_failure();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    return system_failure();
  }
  if (!send_all(socket.get(), line)) return system_failure();
  ExchangeOutcome outcome;
  if (!receive_all(socket.get(), outcome.reply)) return system_failure();
  if (!is_valid_utf8(outcome.reply)) return ExchangeOutcome{false, {}, "stream did not contain valid UTF-8"};
  outcome.ok = true;
  return outcome;
}

}  // namespace nalvo::cli
