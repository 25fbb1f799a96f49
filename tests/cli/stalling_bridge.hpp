// A bridge that misbehaves: it runs a chosen behaviour on one connection, then holds it open until
// the client hangs up or the test ends, for at most a safety time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace nalvo::testing {

class StallingBridge {
 public:
  // What the bridge does with the connection before holding it; answers false when it is done with it.
  using Behaviour = std::function<bool(int client)>;
  static constexpr std::chrono::seconds kSafetyHold{10};

  // `accepting` false leaves the listener's queue filled by one client that is never accepted.
  explicit StallingBridge(Behaviour behaviour, bool accepting = true) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int small = 4096;  // so that a large request soon fills what the bridge does not read
    if (listener_ < 0 || ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) != 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(listener_, accepting ? 8 : 0) != 0) {
      throw std::runtime_error("stalling bridge socket");
    }
    port_ = ntohs(address.sin_port);
    if (!accepting) {
      filler_ = connect_to(port_);
      return;
    }
    thread_ = std::thread([this, behaviour = std::move(behaviour)] { serve_one(behaviour); });
  }

  // Ends the hold at once: the test is done with the exchange.
  ~StallingBridge() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    }
    ::shutdown(listener_, SHUT_RDWR);  // wakes a wait for a client that never came
    if (thread_.joinable()) thread_.join();
    if (filler_ >= 0) ::close(filler_);
    ::close(listener_);
  }
  StallingBridge(const StallingBridge&) = delete;
  StallingBridge& operator=(const StallingBridge&) = delete;

  std::uint16_t port() const { return port_; }

  // Waits up to the safety hold for `events` (0: only for the connection's end or failure).
  static bool wait_for(int fd, short events) {
    pollfd polled{fd, events, 0};
    return ::poll(&polled, 1, static_cast<int>(std::chrono::milliseconds(kSafetyHold).count())) > 0;
  }

  // Reads the request up to its line feed.
  static bool read_request(int client) {
    char c = 0;
    while (c != '\n') {
      if (!wait_for(client, POLLIN) || ::recv(client, &c, 1, 0) != 1) return false;
    }
    return true;
  }

  static bool send_text(int client, const std::string& text) {
    return ::send(client, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

 private:
  static int connect_to(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("stalling bridge filler");
    return fd;
  }

  void serve_one(const Behaviour& behaviour) {
    if (!wait_for(listener_, POLLIN)) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    {
      std::lock_guard lock(mutex_);
      client_ = client;
      if (stopping_) ::shutdown(client, SHUT_RDWR);
    }
    // Held until the client hangs up, the test ends, or the safety hold runs out; whatever the
    // client still sends is drained.
    const auto hold_until = std::chrono::steady_clock::now() + kSafetyHold;
    for (bool present = behaviour(client); present && std::chrono::steady_clock::now() < hold_until;) {
      char buffer[65536];
      present = wait_for(client, POLLIN) && ::recv(client, buffer, sizeof buffer, 0) > 0;
    }
    std::lock_guard lock(mutex_);
    ::close(client);
    client_ = -1;
  }

  int listener_ = -1;
  int filler_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  int client_ = -1;  // the connection being held
  bool stopping_ = false;
};

}  // namespace nalvo::testing
