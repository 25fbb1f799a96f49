// The loopback listener: a queue as long as the system allows for connections not yet accepted.
#include "platform/socket_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace nalvo::platform {
namespace {

// A connect that does not wait for the handshake to finish.
SocketFd connect_without_waiting(std::uint16_t port) {
  SocketFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  (void)::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  return socket;
}

// Whether every socket's handshake has finished, waiting up to 10 s in all.
bool all_connected(const std::vector<SocketFd>& sockets) {
  std::vector<pollfd> entries;
  for (const SocketFd& socket : sockets) entries.push_back({socket.get(), POLLOUT, 0});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (pollfd& entry : entries) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) == 0) return false;
      if (entry.revents & POLLOUT) break;
    }
  }
  return true;
}

// A burst of connects that nobody accepts yet all complete their handshake: with a short queue
// (128, say) the rest would be dropped, and their clients wait a second for each retry.
TEST(SocketListenerTest, ABurstOfConnectsBeyondAShortQueueAllGetIn) {
  constexpr int kBurst = 400;  // both ends within the usual 1,024 descriptors
  if (maximum_listen_backlog() < kBurst) GTEST_SKIP() << "the system allows a queue of " << maximum_listen_backlog();
  Result<SocketFd> listener = listen_loopback();
  ASSERT_TRUE(listener) << listener.error();
  auto port = local_port(*listener);
  ASSERT_TRUE(port) << port.error();

  std::vector<SocketFd> clients;
  for (int i = 0; i < kBurst; ++i) clients.push_back(connect_without_waiting(*port));
  EXPECT_TRUE(all_connected(clients));
  int accepted = 0;
  while (accept_connection(*listener).socket.valid()) ++accepted;
  EXPECT_EQ(accepted, kBurst);
}

}  // namespace
}  // namespace nalvo::platform
