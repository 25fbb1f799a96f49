// A terminal's descriptors never leak into a program that another thread starts while it opens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/pty_pair.hpp"

namespace nalvo::platform {
namespace {

// What `ls -l /proc/self/fd` prints in a program started with fork and exec, as the system's URL
// opener or another terminal's launch would start it.
std::string descriptors_of_started_program() {
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(output[1], 1);
    ::execl("/bin/ls", "ls", "-l", "/proc/self/fd", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(output[0]);
  ::waitpid(pid, nullptr, 0);
  return text;
}

TEST(PtyPair, ProgramsStartedWhileTerminalsOpenInheritNoneOfTheirDescriptors) {
  std::atomic<bool> done{false};
  std::thread opener([&] {
    while (!done) {
      Result<std::unique_ptr<PtyPair>> pair = open_pty_pair(PtySize{24, 80, 0, 0});
      ASSERT_TRUE(pair) << pair.error();
    }
  });
  int leaks = 0;
  std::string example;
  for (int round = 0; round < 100; ++round) {
    std::string listing = descriptors_of_started_program();
    if (listing.find("/dev/ptmx") != std::string::npos || listing.find("/dev/pts/") != std::string::npos) {
      ++leaks;
      example = listing;
    }
  }
  done = true;
  opener.join();
  EXPECT_EQ(leaks, 0) << example;
}

}  // namespace
}  // namespace nalvo::platform
