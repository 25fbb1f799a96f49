// The page's commands for one terminal take effect in the order they arrive.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace nalvo::pty {

// A launch runs on a thread of its own (its spacing may keep it waiting), so commands for other
// terminals are not held up; what arrives for its terminal meanwhile waits in that terminal's lane
// and runs on the launch's thread right after it, in arrival order. Work must not throw.
class TerminalOrder {
 public:
  using Work = std::function<void()>;

  TerminalOrder() = default;
  ~TerminalOrder();  // waits until every lane has run dry
  TerminalOrder(const TerminalOrder&) = delete;
  TerminalOrder& operator=(const TerminalOrder&) = delete;

  // Runs `work` now on this thread, or, while a launch of `id` is under way, after what waits for it.
  void run(const std::string& id, Work work);
  // Runs `work` on a new thread (on this one when none can be had); `id`'s later work waits for it.
  void launch(const std::string& id, Work work);
  // Queues `work_for(id)` in the lane of every terminal whose launch is under way and answers
  // those ids; the caller does the rest of its work now, leaving those terminals to their lanes.
  std::vector<std::string> run_in_busy_lanes(const std::function<Work(const std::string& id)>& work_for);

 private:
  bool queued_behind_launch(const std::string& id, Work& work);
  void drain(const std::string& id, Work first);

  std::mutex mutex_;
  std::condition_variable dry_;
  std::unordered_map<std::string, std::deque<Work>> lanes_;  // a lane exists while its launch runs
};

}  // namespace nalvo::pty
