// The poller over epoll, with an eventfd for wake-ups.
#include "platform/socket_poller.hpp"

#include <algorithm>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace nalvo::platform {
namespace {

// EPOLLRDHUP reports a peer's half-close even with no bytes to read, so a hang-up is seen without
// waiting for data.
constexpr std::uint32_t kReadEvents = EPOLLIN | EPOLLRDHUP;

// The epoll_ctl result is dropped, so pause, resume and forget report no failure.
void control(int epoll, int operation, int fd, std::uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  ::epoll_ctl(epoll, operation, fd, &event);
}

}  // namespace

SocketPoller::SocketPoller(SocketFd epoll, SocketFd wakeup) : epoll_(std::move(epoll)), wakeup_(std::move(wakeup)) {}

SocketPoller::~SocketPoller() = default;

// The eventfd is watched for EPOLLIN so that wake makes epoll_wait return. It is non-blocking, so
// draining it in wait never stalls.
Result<std::unique_ptr<SocketPoller>> SocketPoller::create() {
  SocketFd epoll(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll.valid()) return fail(system_error_text(errno));
  SocketFd wakeup(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wakeup.valid()) return fail(system_error_text(errno));
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wakeup.get();
  if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, wakeup.get(), &event) != 0) return fail(system_error_text(errno));
  return std::unique_ptr<SocketPoller>(new SocketPoller(std::move(epoll), std::move(wakeup)));
}

Status SocketPoller::watch(int fd) {
  epoll_event event{};
  event.events = kReadEvents;
  event.data.fd = fd;
  if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) != 0) return fail(system_error_text(errno));
  return {};
}

// An empty event mask keeps the descriptor registered, which is why resume modifies it rather than
// adding it.
void SocketPoller::pause(int fd) { control(epoll_.get(), EPOLL_CTL_MOD, fd, 0); }
void SocketPoller::resume(int fd) { control(epoll_.get(), EPOLL_CTL_MOD, fd, kReadEvents); }
void SocketPoller::forget(int fd) { control(epoll_.get(), EPOLL_CTL_DEL, fd, 0); }

// Each write adds one to the eventfd counter, so several wakes before a wait produce a single
// readable event.
void SocketPoller::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wakeup_.get(), &one, sizeof one);
}

std::vector<int> SocketPoller::wait(std::chrono::milliseconds timeout, int max_ready) {
  epoll_event events[64];
  // max_ready is clamped to the 64-entry array: 0 asks for 1, and 200 asks for 64. A failed or
  // interrupted epoll_wait returns -1, leaving the answer empty.
  const int count = ::epoll_wait(epoll_.get(), events, std::clamp(max_ready, 1, 64), static_cast<int>(timeout.count()));
  std::vector<int> ready;
  for (int i = 0; i < count; ++i) {
    // The wake-up entry uses a slot but is not returned, so fewer than max_ready descriptors can
    // come back. Reading resets the counter so the next wait does not return at once.
    if (events[i].data.fd == wakeup_.get()) {
      std::uint64_t drained;
      [[maybe_unused]] ssize_t read = ::read(wakeup_.get(), &drained, sizeof drained);
      continue;
    }
    ready.push_back(events[i].data.fd);
  }
  return ready;
}

}  // namespace nalvo::platform
