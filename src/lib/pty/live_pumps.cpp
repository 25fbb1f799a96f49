// One count of running pumps for the process, under a mutex that the waiters share.
#include "pty/live_pumps.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace nalvo::pty {
namespace {

struct PumpCount {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t running = 0;
};

// Never destroyed: a pump's thread may still be leaving ~LivePump when the process exits.
PumpCount& pump_count() {
  static PumpCount* const count = new PumpCount;
  return *count;
}

}  // namespace

LivePump::LivePump() {
  std::lock_guard lock(pump_count().mutex);
  ++pump_count().running;
}

LivePump::LivePump(LivePump&& other) noexcept { other.counted_ = false; }

LivePump::~LivePump() {
  if (!counted_) return;
  PumpCount& count = pump_count();
  std::lock_guard lock(count.mutex);
  --count.running;
  count.ended.notify_all();
}

bool wait_for_output_pumps(std::chrono::milliseconds timeout) {
  PumpCount& count = pump_count();
  std::unique_lock lock(count.mutex);
  return count.ended.wait_for(lock, timeout, [&] { return count.running == 0; });
}

}  // namespace nalvo::pty
