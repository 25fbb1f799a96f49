// The lanes of page commands: a terminal's work waits for its launch, other terminals' work does not.
#include "pty/terminal_order.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace nalvo::pty {
namespace {

// What ran, in order, and on which thread.
struct Trace {
  std::mutex mutex;
  std::vector<std::string> done;
  std::vector<std::thread::id> threads;

  TerminalOrder::Work step(const std::string& name) {
    return [this, name] {
      std::lock_guard lock(mutex);
      done.push_back(name);
      threads.push_back(std::this_thread::get_id());
    };
  }
  std::vector<std::string> names() {
    std::lock_guard lock(mutex);
    return done;
  }
};

TEST(TerminalOrder, WorkWaitsForItsTerminalsLaunchOnlyAndRunsAfterItInArrivalOrder) {
  Trace trace;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::promise<std::thread::id> launch_thread;
  {
    TerminalOrder order;
    order.launch("t-a", [&] {
      launch_thread.set_value(std::this_thread::get_id());
      opened.wait();
      trace.step("launch a")();
    });
    order.run("t-a", trace.step("write a"));
    order.launch("t-a", trace.step("ensure a again"));
    order.run("t-b", trace.step("write b"));
    std::vector<std::string> busy = order.run_in_busy_lanes([&](const std::string& id) { return trace.step("close " + id); });
    order.run("t-a", trace.step("close a"));
    // t-b has no launch under way: its work ran at once, here.
    EXPECT_EQ(trace.names(), std::vector<std::string>{"write b"});
    EXPECT_EQ(trace.threads.front(), std::this_thread::get_id());
    EXPECT_EQ(busy, std::vector<std::string>{"t-a"});
    gate.set_value();
  }  // the order lets its lanes run dry before it goes
  EXPECT_EQ(trace.names(), (std::vector<std::string>{"write b", "launch a", "write a", "ensure a again",
                                                     "close t-a", "close a"}));
  std::thread::id launcher = launch_thread.get_future().get();
  EXPECT_NE(launcher, std::this_thread::get_id());
  for (std::size_t i = 1; i < trace.threads.size(); ++i) EXPECT_EQ(trace.threads[i], launcher) << trace.done[i];
}

}  // namespace
}  // namespace nalvo::pty
