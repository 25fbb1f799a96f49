// Lanes of page commands, one per terminal with a launch under way.
#include "pty/terminal_order.hpp"

#include <system_error>
#include <thread>

namespace nalvo::pty {

TerminalOrder::~TerminalOrder() {
  std::unique_lock lock(mutex_);
  dry_.wait(lock, [this] { return lanes_.empty(); });
}

// Under the lock: queues `work` behind the launch of `id` under way; false when there is none.
bool TerminalOrder::queued_behind_launch(const std::string& id, Work& work) {
  auto lane = lanes_.find(id);
  if (lane == lanes_.end()) return false;
  lane->second.push_back(std::move(work));
  return true;
}

void TerminalOrder::run(const std::string& id, Work work) {
  {
    std::lock_guard lock(mutex_);
    if (queued_behind_launch(id, work)) return;
  }
  work();
}

void TerminalOrder::launch(const std::string& id, Work work) {
  {
    std::lock_guard lock(mutex_);
    if (queued_behind_launch(id, work)) return;
    lanes_.emplace(id, std::deque<Work>());
  }
  auto first = std::make_shared<Work>(std::move(work));
  try {
    std::thread([this, id, first] { drain(id, std::move(*first)); }).detach();
  } catch (const std::system_error&) {
    drain(id, std::move(*first));
  }
}

std::vector<std::string> TerminalOrder::run_in_busy_lanes(const std::function<Work(const std::string& id)>& work_for) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (auto& [id, lane] : lanes_) {
    lane.push_back(work_for(id));
    ids.push_back(id);
  }
  return ids;
}

// Runs the launch, then what queued behind it, until the lane is empty; then the lane goes.
void TerminalOrder::drain(const std::string& id, Work first) {
  Work next = std::move(first);
  while (true) {
    try {
      next();
    } catch (...) {
      // Work answers its own failures; one that escapes must not strand the lane.
    }
    std::lock_guard lock(mutex_);
    auto lane = lanes_.find(id);
    if (lane->second.empty()) {
      lanes_.erase(lane);
      dry_.notify_all();
      return;
    }
    next = std::move(lane->second.front());
    lane->second.pop_front();
  }
}

}  // namespace nalvo::pty
