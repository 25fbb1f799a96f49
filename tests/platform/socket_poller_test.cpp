// The poller: descriptors that stay ready all get their turn when a wait takes only a few, and a
// poller can watch another one.
#include "platform/socket_poller.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <vector>

namespace nalvo::platform {
namespace {

using namespace std::chrono_literals;

struct ReadyPair {
  SocketFd reader;
  SocketFd writer;
};

// A connected pair whose reader has a byte waiting, never read.
ReadyPair ready_pair() {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  ReadyPair pair{SocketFd(fds[0]), SocketFd(fds[1])};
  EXPECT_EQ(::write(pair.writer.get(), "x", 1), 1);
  return pair;
}

TEST(SocketPollerTest, DescriptorsStillReadyTakeTheirTurnAfterTheOthers) {
  auto poller = SocketPoller::create();
  ASSERT_TRUE(poller);
  constexpr int kPairs = 20, kPerWait = 8;
  std::vector<ReadyPair> pairs;
  for (int i = 0; i < kPairs; ++i) {
    pairs.push_back(ready_pair());
    ASSERT_TRUE((*poller)->watch(pairs.back().reader.get()));
  }
  std::set<int> reported;
  for (int wait = 0; wait < (kPairs + kPerWait - 1) / kPerWait; ++wait) {
    const std::vector<int> ready = (*poller)->wait(0ms, kPerWait);
    EXPECT_EQ(ready.size(), static_cast<std::size_t>(kPerWait));
    reported.insert(ready.begin(), ready.end());
  }
  EXPECT_EQ(reported.size(), static_cast<std::size_t>(kPairs)) << "a ready descriptor was passed over";
}

TEST(SocketPollerTest, APollerWatchedByAnotherIsReportedWhileItHasReadyDescriptors) {
  auto outer = SocketPoller::create();
  auto inner = SocketPoller::create();
  ASSERT_TRUE(outer && inner);
  ASSERT_TRUE((*outer)->watch((*inner)->fd()));
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  SocketFd reader(fds[0]), writer(fds[1]);
  ASSERT_TRUE((*inner)->watch(reader.get()));
  EXPECT_TRUE((*outer)->wait(0ms).empty());
  ASSERT_EQ(::write(writer.get(), "x", 1), 1);
  EXPECT_EQ((*outer)->wait(1000ms), std::vector<int>{(*inner)->fd()});
  EXPECT_EQ((*inner)->wait(0ms), std::vector<int>{reader.get()});
}

}  // namespace
}  // namespace nalvo::platform
