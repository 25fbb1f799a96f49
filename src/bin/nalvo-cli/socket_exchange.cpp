// The exchange over a non-blocking POSIX TCP socket to the loopback address, every wait bounded.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "bridge_exchange.hpp"
#include "bridge_reply.hpp"
#include "utf8.hpp"

namespace nalvo::cli {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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

std::string duration_text(milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

std::string size_text(std::size_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// The waits of one exchange: each ends after the silence bound, and all within the overall bound.
class ExchangeWaits {
 public:
  explicit ExchangeWaits(const ExchangeBounds& bounds)
      : silence_(bounds.silence), overall_(bounds.overall), deadline_(Clock::now() + bounds.overall) {}

  // Waits until `fd` is ready for `events` (or has failed, which the next call reports); false
  // with `error` set when a bound runs out first.
  bool until_ready(int fd, short events, std::string& error) const {
    const Clock::time_point quiet_until = std::min(Clock::now() + silence_, deadline_);
    for (;;) {
      const auto left = std::chrono::ceil<milliseconds>(quiet_until - Clock::now());
      if (left.count() <= 0) break;
      pollfd polled{fd, events, 0};
      const int ready = ::poll(&polled, 1, static_cast<int>(left.count()));
      if (ready > 0) return true;
      if (ready == 0) break;
      if (errno != EINTR) {
        error = std::strerror(errno);
        return false;
      }
    }
    error = quiet_until == deadline_ ? "o app não terminou de responder em " + duration_text(overall_)
                                     : "o app ficou " + duration_text(silence_) + " sem responder";
    return false;
  }

 private:
  const milliseconds silence_;
  const milliseconds overall_;
  const Clock::time_point deadline_;
};

bool connect_loopback(int fd, std::uint16_t port, const ExchangeWaits& waits, std::string& error) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINPROGRESS) {
    error = std::strerror(errno);
    return false;
  }
  if (!waits.until_ready(fd, POLLOUT, error)) return false;
  int failure = 0;
  socklen_t length = sizeof failure;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) failure = errno;
  if (failure == 0) return true;
  error = std::strerror(failure);
  return false;
}

// Writes all of `line`; MSG_NOSIGNAL so a server that closes early gives an error, not SIGPIPE.
bool send_all(int fd, const std::string& line, const ExchangeWaits& waits, std::string& error) {
  std::size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waits.until_ready(fd, POLLOUT, error)) return false;
    } else if (errno != EINTR) {
      error = std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Finds the line feed that ends the reply among the bytes of `text` from `from` on, given whether
// a byte other than white space came before them; the end of `text` when there is none yet.
std::size_t find_line_end(const std::string& text, std::size_t from, bool& started) {
  if (!started) {
    from = text.find_first_not_of(kReplyWhiteSpace, from);
    if (from == std::string::npos) return text.size();
    started = true;
  }
  return std::min(text.find('\n', from), text.size());
}

// Reads up to and including the reply's line feed, or to the end of the stream.
bool receive_line(int fd, std::string& text, const ExchangeBounds& bounds, const ExchangeWaits& waits,
                  std::string& error) {
  char buffer[65536];
  bool started = false;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        error = std::strerror(errno);
        return false;
      }
      if (!waits.until_ready(fd, POLLIN, error)) return false;
      continue;
    }
    const std::size_t scanned = text.size();
    text.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = find_line_end(text, scanned, started);
    if (end < text.size()) {
      text.resize(end + 1);  // whatever follows the line is not part of the reply
      return true;
    }
    if (text.size() > bounds.max_reply_bytes) {
      error = "a resposta do app passou de " + size_text(bounds.max_reply_bytes);
      return false;
    }
  }
}

}  // namespace

ExchangeOutcome exchange_bridge_request(std::uint16_t port, const std::string& line, const ExchangeBounds& bounds) {
  const ExchangeWaits waits(bounds);
  ExchangeOutcome outcome;
  SocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return ExchangeOutcome{false, {}, std::strerror(errno)};
  if (!connect_loopback(socket.get(), port, waits, outcome.error) ||
      !send_all(socket.get(), line, waits, outcome.error) ||
      !receive_line(socket.get(), outcome.reply, bounds, waits, outcome.error)) {
    outcome.reply.clear();
    return outcome;
  }
  if (!is_valid_utf8(outcome.reply)) return ExchangeOutcome{false, {}, "stream did not contain valid UTF-8"};
  outcome.ok = true;
  return outcome;
}

}  // namespace nalvo::cli
