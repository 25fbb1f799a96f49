// Readiness waiting over many sockets at once, with a wake-up another thread can ring.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "common/result.hpp"
#include "platform/socket_fd.hpp"

namespace nalvo::platform {

class SocketPoller {
 public:
  static Result<std::unique_ptr<SocketPoller>> create();
  ~SocketPoller();
  SocketPoller(const SocketPoller&) = delete;
  SocketPoller& operator=(const SocketPoller&) = delete;

  // Reports `fd` when it can be read or its peer hung up.
  Status watch(int fd);
  // Stops or resumes reporting `fd`, keeping it registered.
  void pause(int fd);
  void resume(int fd);
  void forget(int fd);
  // Makes a `wait` in progress (or the next one) return.
  void wake();
  // Waits up to `timeout` and answers at most `max_ready` ready descriptors (64 at most); a wake-up
  // answers without them. Descriptors still ready take their turn after the others at later waits.
  std::vector<int> wait(std::chrono::milliseconds timeout, int max_ready = 64);
  // The poller's own descriptor: readable while it has a ready descriptor, so that one poller
  // can watch another.
  int fd() const { return epoll_.get(); }

 private:
  SocketPoller(SocketFd epoll, SocketFd wakeup);
  SocketFd epoll_;
  SocketFd wakeup_;
};

}  // namespace nalvo::platform
