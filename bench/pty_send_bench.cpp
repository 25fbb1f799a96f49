// Keystroke round trip of one terminal while `send` delivers to ten others, one of which does not
// read its input, against the same round trip with no delivery running (paired, round by round).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/bridge_state.hpp"
#include "pty/deliver.hpp"
#include "pty/ensure_pty.hpp"
#include "pty/session_commands.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int rounds = 5;
constexpr int idle_samples = 300;
constexpr auto keystroke_gap = 5ms;
const std::string echo_id = "t-echo";

// Keeps what each terminal printed, and wakes whoever waits for more of it.
class OutputSink : public nalvo::EventSink {
 public:
  void emit(const std::string&, const nalvo::Json& payload) override {
    std::lock_guard lock(mutex_);
    output_[payload["id"].get<std::string>()] += payload["data"].get<std::string>();
    changed_.notify_all();
  }

  bool wait_for(const std::string& id, const std::string& needle, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return output_[id].find(needle) != std::string::npos; });
  }

  std::size_t size_of(const std::string& id) {
    std::lock_guard lock(mutex_);
    return output_[id].size();
  }

  bool wait_past(const std::string& id, std::size_t size, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return output_[id].size() > size; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string> output_;
};

void start(OutputSink& sink, nalvo::pty::PtyState& state, const std::string& id, const std::string& program) {
  nalvo::BridgeState bridge;
  bridge.token = "1";
  std::string command = "stty raw -echo; printf 'ready-%s\\n' " + id + "; " + program;
  auto started = nalvo::pty::ensure_pty(sink, state, bridge, {id, std::nullopt, std::nullopt, command, std::nullopt});
  if (!started) throw std::runtime_error(started.error());
  if (!sink.wait_for(id, "ready-" + id, 15s)) throw std::runtime_error("no start of " + id);
}

// One keystroke into the echoing terminal and the time until its echo comes back through the pump.
double round_trip_ms(OutputSink& sink, nalvo::pty::PtyState& state) {
  std::size_t before = sink.size_of(echo_id);
  auto sent = Clock::now();
  if (!nalvo::pty::write_pty(state, echo_id, "k")) throw std::runtime_error("keystroke refused");
  if (!sink.wait_past(echo_id, before, 30s)) throw std::runtime_error("no echo");
  return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5);
  return values[at];
}

struct Spread {
  double median, low, high;
};

Spread spread_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

void print_spread(const char* name, const std::vector<double>& values) {
  Spread s = spread_of(values);
  std::printf("%-34s median %8.3f  (min %8.3f, max %8.3f)\n", name, s.median, s.low, s.high);
}

}  // namespace

int main() {
  auto home = std::filesystem::temp_directory_path() / ("nalvo-send-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("SHELL", "/bin/sh", 1);
  unsetenv("USERPROFILE");

  OutputSink sink;
  nalvo::pty::PtyState state;
  std::vector<std::string> targets;
  start(sink, state, "t-stuck", "exec sleep 100000");
  targets.push_back("t-stuck");
  for (int i = 1; i < 10; ++i) {
    targets.push_back("t-reader-" + std::to_string(i));
    start(sink, state, targets.back(), "exec cat > /dev/null");
  }
  start(sink, state, echo_id, "exec cat");
  // More than the stuck terminal's input queue holds, so every pass waits out the bounded write.
  const std::string text(64 * 1024, 'm');

  std::vector<double> idle_p50, idle_p99, send_p50, send_p99, ratio_p99, delivery_seconds;
  for (int round = 1; round <= rounds; ++round) {
    std::vector<double> idle, during;
    for (int i = 0; i < idle_samples; ++i) {
      idle.push_back(round_trip_ms(sink, state));
      std::this_thread::sleep_for(keystroke_gap);
    }
    std::atomic<bool> delivering{true};
    auto delivery_start = Clock::now();
    std::thread delivery([&] {
      (void)nalvo::pty::deliver_to_terminals(state, targets, text);
      delivering = false;
    });
    while (delivering) {
      during.push_back(round_trip_ms(sink, state));
      std::this_thread::sleep_for(keystroke_gap);
    }
    delivery.join();
    double seconds = std::chrono::duration<double>(Clock::now() - delivery_start).count();
    idle_p50.push_back(percentile(idle, 0.50));
    idle_p99.push_back(percentile(idle, 0.99));
    send_p50.push_back(percentile(during, 0.50));
    send_p99.push_back(percentile(during, 0.99));
    ratio_p99.push_back(send_p99.back() / idle_p99.back());
    delivery_seconds.push_back(seconds);
    std::printf("round %d: idle p50 %.3f p99 %.3f ms (%zu) | during send p50 %.3f p99 %.3f ms (%zu), send %.2f s\n",
                round, idle_p50.back(), idle_p99.back(), idle.size(), send_p50.back(), send_p99.back(),
                during.size(), seconds);
  }
  std::printf("keystroke round trip, ms, %d paired rounds:\n", rounds);
  print_spread("idle p50", idle_p50);
  print_spread("idle p99", idle_p99);
  print_spread("during send p50", send_p50);
  print_spread("during send p99", send_p99);
  print_spread("send to 10 terminals, s", delivery_seconds);
  print_spread("ratio p99 (during send / idle)", ratio_p99);

  for (const auto& id : targets) (void)nalvo::pty::close_pty(state, id);
  (void)nalvo::pty::close_pty(state, echo_id);
  std::filesystem::remove_all(home);
  return 0;
}
