// Who is at the other end of a loopback connection: this process's user, another user, or a peer gone.
#include "platform/socket_peer.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/socket_listener.hpp"
#include "platform/socket_stream.hpp"

namespace nalvo::platform {
namespace {

constexpr uid_t nobody = 65534;

struct Listener {
  SocketFd socket;
  std::uint16_t port = 0;
};

Listener listen_here() {
  Result<SocketFd> listener = listen_loopback(16);
  EXPECT_TRUE(listener) << listener.error();
  Listener made{std::move(*listener), 0};
  made.port = *local_port(made.socket);
  return made;
}

// Waits for the connection the listener has pending.
SocketFd accept_one(const Listener& listener) {
  for (int tries = 0; tries < 500; ++tries) {
    AcceptOutcome accepted = accept_connection(listener.socket);
    if (accepted.socket.valid()) return std::move(accepted.socket);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "no connection came";
  return SocketFd();
}

// A child process that connects as `uid` (when set), then stays or closes as asked.
pid_t connect_from_child(std::uint16_t port, uid_t uid, bool stay, int (&told)[2]) {
  if (pipe(told) != 0) return -1;
  pid_t child = fork();
  if (child != 0) {
    close(told[1]);
    return child;
  }
  close(told[0]);
  if (uid != geteuid() && setuid(uid) != 0) _exit(2);
  Result<SocketFd> connected = connect_loopback(port);
  if (!connected) _exit(3);
  if (!stay) connected->reset();
  char ready = 'r';
  if (write(told[1], &ready, 1) != 1) _exit(4);
  if (stay) pause();
  _exit(0);
}

void wait_ready(int (&told)[2]) {
  char ready = 0;
  ASSERT_EQ(read(told[0], &ready, 1), 1);
  close(told[0]);
}

void end_child(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(SocketPeer, APeerOfThisProcessIsItsOwnUser) {
  Listener listener = listen_here();
  Result<SocketFd> client = connect_loopback(listener.port);
  ASSERT_TRUE(client) << client.error();
  SocketFd accepted = accept_one(listener);
  Result<uid_t> owner = loopback_peer_uid(accepted.get());
  ASSERT_TRUE(owner) << owner.error();
  EXPECT_EQ(*owner, geteuid());
  EXPECT_TRUE(peer_is_same_user(accepted.get()));
}

TEST(SocketPeer, APeerOfAnotherUserIsThatUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  Listener listener = listen_here();
  int told[2];
  pid_t child = connect_from_child(listener.port, nobody, true, told);
  ASSERT_GT(child, 0);
  wait_ready(told);
  SocketFd accepted = accept_one(listener);
  Result<uid_t> owner = loopback_peer_uid(accepted.get());
  ASSERT_TRUE(owner) << owner.error();
  EXPECT_EQ(*owner, nobody);
  EXPECT_FALSE(peer_is_same_user(accepted.get()));
  end_child(child);
}

// A closed peer's socket turns into a time-wait entry that reports uid 0; as root that would pass
// for the application's own user.
TEST(SocketPeer, APeerThatClosedItsSocketSaysNothingAboutItsUser) {
  Listener listener = listen_here();
  int told[2];
  uid_t as = geteuid() == 0 ? nobody : geteuid();
  pid_t child = connect_from_child(listener.port, as, false, told);
  ASSERT_GT(child, 0);
  wait_ready(told);
  waitpid(child, nullptr, 0);
  SocketFd accepted = accept_one(listener);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the peer's FIN is taken in
  EXPECT_FALSE(loopback_peer_uid(accepted.get()));
  EXPECT_FALSE(peer_is_same_user(accepted.get()));
}

TEST(SocketPeer, WhatIsNotAConnectionHasNoPeer) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_FALSE(loopback_peer_uid(pair[0]));
  EXPECT_FALSE(peer_is_same_user(pair[0]));
  close(pair[0]);
  close(pair[1]);
  Listener listener = listen_here();
  EXPECT_FALSE(peer_is_same_user(listener.socket.get()));  // listening, not connected
}

}  // namespace
}  // namespace nalvo::platform
