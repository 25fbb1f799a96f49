// Socket reads and writes over the POSIX calls; writes use MSG_NOSIGNAL so a gone peer is an error, not a signal.
#include "platform/socket_stream.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace nalvo::platform {
namespace {

// Waits until `fd` is ready for `events`; false after `timeout`.
bool wait_ready(int fd, short events, std::chrono::milliseconds timeout) {
  // A signal restarts poll with the full timeout, so the total wait can exceed it.
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // let the next call report the fault
  }
}

}  // namespace

// recv returning 0 is the peer's orderly end, and this also happens when size is 0. errno is
// copied into the outcome because later calls may overwrite it.
ReadOutcome read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::recv(fd, buffer, size, 0);
    if (count > 0) return {ReadStatus::data, static_cast<std::size_t>(count), 0};
    if (count == 0) return {ReadStatus::end, 0, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReadStatus::would_block, 0, 0};
    return {ReadStatus::failed, 0, errno};
  }
}

// The deadline is fixed once, so the timeout bounds the whole write rather than each chunk. For
// example, with 1000 ms allowed and 600 ms spent, poll waits at most 400 ms. On a blocking socket,
// send waits itself and the deadline is never consulted.
Status send_all(int fd, std::string_view bytes, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!bytes.empty()) {
    const ssize_t count = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    // A zero count with bytes left counts as failure, so the loop cannot spin without progress.
    if (count == 0) return fail("failed to write whole buffer");
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(system_error_text(errno));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // duration_cast truncates, so less than a millisecond left counts as expired and is reported
    // with the system's ETIMEDOUT text.
    if (left.count() <= 0 || !wait_ready(fd, POLLOUT, left)) return fail(system_error_text(ETIMEDOUT));
  }
  return {};
}

void shutdown_sending(int fd) { ::shutdown(fd, SHUT_WR); }

void discard_pending_input(int fd, std::size_t limit) {
  char buffer[8192];
  while (limit > 0) {
    // MSG_DONTWAIT keeps even a blocking socket from waiting. The loop ends at end of stream, when
    // nothing is pending, or on an error, and retries only EINTR.
    const ssize_t count = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count <= 0) {
      if (count < 0 && errno == EINTR) continue;
      return;
    }
    limit = static_cast<std::size_t>(count) >= limit ? 0 : limit - static_cast<std::size_t>(count);
  }
}

Result<SocketFd> connect_loopback(std::uint16_t port) {
  SocketFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return fail(system_error_text(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The socket is blocking, so connect returns after the handshake or its failure. On EINTR,
  // connect is called again.
  while (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINTR) return fail(system_error_text(errno));
  }
  return socket;
}

// The timeout applies to each wait separately, so a peer that keeps sending slowly can prolong
// this without bound. A would_block outcome loops back to poll.
Result<std::string> read_to_end(int fd, std::chrono::milliseconds timeout) {
  std::string bytes;
  char buffer[8192];
  for (;;) {
    if (!wait_ready(fd, POLLIN, timeout)) return fail(system_error_text(ETIMEDOUT));
    ReadOutcome outcome = read_some(fd, buffer, sizeof buffer);
    if (outcome.status == ReadStatus::data) bytes.append(buffer, outcome.bytes);
    else if (outcome.status == ReadStatus::end) return bytes;
    else if (outcome.status == ReadStatus::failed) return fail(system_error_text(outcome.error));
  }
}

}  // namespace nalvo::platform
