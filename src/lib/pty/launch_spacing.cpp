// The launch spacing of claude-like commands.
#include "pty/launch_spacing.hpp"

#include <thread>

namespace nalvo::pty {

void LaunchSpacing::wait_turn() {
  std::lock_guard lock(mutex_);
  // The first launch passes at once.
  if (last_launch_) {
    auto ready = *last_launch_ + gap;
    // E.g. the last launch 0.5 s ago means sleeping 1 s more.
    if (std::chrono::steady_clock::now() < ready) std::this_thread::sleep_until(ready);
  }
  // Recorded after any sleep, so the next gap counts from this release.
  last_launch_ = std::chrono::steady_clock::now();
}

LaunchSpacing& claude_launch_spacing() {
  static LaunchSpacing spacing;
  return spacing;
}

}  // namespace nalvo::pty
