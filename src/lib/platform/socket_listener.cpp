// Loopback listening over the POSIX socket calls.
#include "platform/socket_listener.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

namespace nalvo::platform {

// Port 0 lets the kernel choose a free port, which local_port reads back afterwards. On each early
// return the SocketFd destructor closes the socket already made.
Result<SocketFd> listen_loopback(int backlog) {
  SocketFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return fail(system_error_text(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail(system_error_text(errno));
  if (::listen(socket.get(), backlog) != 0) return fail(system_error_text(errno));
  return socket;
}

int maximum_listen_backlog() {
  int backlog = 0;
  std::ifstream setting("/proc/sys/net/core/somaxconn");
  // A missing or unreadable file fails the extraction, and zero or a negative value is refused
  // too; both fall back to the compiled SOMAXCONN.
  if (setting >> backlog && backlog > 0) return backlog;
  return SOMAXCONN;
}

Result<std::uint16_t> local_port(const SocketFd& socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return fail(system_error_text(errno));
  return static_cast<std::uint16_t>(ntohs(address.sin_port));
}

AcceptOutcome accept_connection(const SocketFd& listener) {
  for (;;) {
    int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return {SocketFd(fd), 0};
    // EINTR retries the accept. EAGAIN means the queue is empty, and the next three concern only
    // the connection being taken, so they also read as nothing pending. Any other errno comes back
    // with an empty socket.
    switch (errno) {
      case EINTR:
        continue;
      case EAGAIN:
      case ECONNABORTED:
      case EPROTO:
      case EPERM:
        return {};
      default:
        return {SocketFd(), errno};
    }
  }
}

}  // namespace nalvo::platform
