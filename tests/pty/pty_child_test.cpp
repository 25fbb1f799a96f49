// The child-process handle: letting go of a running child never ends the program, and it is reaped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "platform/pty_pair.hpp"

namespace nalvo::platform {
namespace {

// A child that waits for a signal; it keeps none of the test's descriptors and ends on its own in time.
pid_t start_sleeper() {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close_range(3, ~0U, 0);
    ::alarm(30);
    ::pause();
    ::_exit(0);
  }
  return pid;
}

// This process's mapped size in bytes, from /proc/self/status.
rlim_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

bool thread_can_start() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// No room is left to map a thread's stack, so no thread can be created.
[[noreturn]] void release_child_without_threads() {
  pid_t orphan = start_sleeper();
  rlimit saved{};
  ::getrlimit(RLIMIT_AS, &saved);
  rlimit tight{mapped_bytes() + (1 << 20), saved.rlim_max};
  ::setrlimit(RLIMIT_AS, &tight);
  if (thread_can_start()) std::_Exit(2);  // the limit did not take: the test proves nothing
  // Neither a thread to wait for it from the start nor one to reap it when let go.
  auto child = std::make_unique<PtyChild>(orphan);
  child.reset();
  ::setrlimit(RLIMIT_AS, &saved);
  // The orphan ends; the next child let go sweeps it up instead of leaving a zombie.
  ::kill(orphan, SIGKILL);
  ::usleep(100 * 1000);
  pid_t other = start_sleeper();
  ::kill(other, SIGKILL);
  { PtyChild released(other); }
  int status = 0;
  std::_Exit(::waitpid(orphan, &status, WNOHANG) < 0 && errno == ECHILD ? 0 : 3);
}

TEST(PtyChildDeathTest, LettingGoWhenNoThreadCanStartNeitherThrowsNorLeavesAZombie) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(release_child_without_threads(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nalvo::platform
