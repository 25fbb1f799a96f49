// Keeps claude-like launches at least 1.5 s apart, process-wide.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

namespace nalvo::pty {

class LaunchSpacing {
 public:
  static constexpr std::chrono::milliseconds gap{1500};

  // Sleeps, holding only this object's lock, until `gap` has passed since the last launch let
  // through; then records now. Launches pass in the order they took the lock.
  void wait_turn();

 private:
  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_launch_;
};

// last_claude_launch: the one spacing shared by every terminal of the process.
LaunchSpacing& claude_launch_spacing();

}  // namespace nalvo::pty
