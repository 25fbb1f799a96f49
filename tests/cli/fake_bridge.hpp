// A stand-in for the application's bridge: one loopback listener that records a request line
// and answers it with whatever bytes a test chooses.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace nalvo::testing {

class FakeBridge {
 public:
  // Binds 127.0.0.1 on a free port; `listening` false leaves it bound but refusing connections.
  explicit FakeBridge(bool listening = true) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (listening && ::listen(fd_, 8) != 0)) {
      throw std::runtime_error("fake bridge socket");
    }
    port_ = ntohs(address.sin_port);
  }
  ~FakeBridge() { ::close(fd_); }
  FakeBridge(const FakeBridge&) = delete;
  FakeBridge& operator=(const FakeBridge&) = delete;

  std::uint16_t port() const { return port_; }

  // Accepts one connection, reads up to its first line feed (or its end), writes `reply` as it
  // is and closes. Answers the bytes read, or nothing when no client came within 10 s.
  std::optional<std::string> answer_one(std::string_view reply) {
    if (!readable(fd_)) return std::nullopt;
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return std::nullopt;
    std::string line;
    char c;
    while (line.empty() || line.back() != '\n') {
      if (!readable(client) || ::recv(client, &c, 1, 0) != 1) break;
      line += c;
    }
    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(client);
    return line;
  }

  // True when a client has connected and not been accepted (checked once the client has ended).
  bool was_contacted() const {
    pollfd polled{fd_, POLLIN, 0};
    return ::poll(&polled, 1, 0) > 0;
  }

 private:
  static bool readable(int fd) {
    pollfd polled{fd, POLLIN, 0};
    return ::poll(&polled, 1, 10000) > 0;
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace nalvo::testing
