// Keystroke round trip of one terminal while `send` delivers to ten others, one of which does not
// read its input, against the same round trip with no delivery running (paired, round by round).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pty/deliver.hpp"
#include "paired_runs.hpp"
#include "pty/session_commands.hpp"
#include "terminal_bench_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Rounds of idle sampling followed by sampling during delivery.
constexpr int rounds = 5;
constexpr int idle_samples = 300;
// Pause between keystrokes, in both phases.
constexpr auto keystroke_gap = 5ms;
const std::string echo_id = "t-echo";

using nalvo::bench::OutputSink;

// Each terminal starts through the shared raw-terminal helper, reporting its output into `sink`.
void start(OutputSink& sink, nalvo::pty::PtyState& state, const std::string& id, const std::string& program) {
  nalvo::bench::start_raw_terminal(sink, state, id, program);
}

// One keystroke into the echoing terminal and the time until its echo comes back through the pump.
double round_trip_ms(OutputSink& sink, nalvo::pty::PtyState& state) {
  // The echo is detected as growth of that terminal's output past the size recorded before the
  // write. No echo within 30 s, or a refused write, ends the benchmark.
  std::size_t before = sink.size_of(echo_id);
  auto sent = Clock::now();
  if (!nalvo::pty::write_pty(state, echo_id, "k")) throw std::runtime_error("keystroke refused");
  if (!sink.wait_past(echo_id, before, 30s)) throw std::runtime_error("no echo");
  return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
}

// Nearest rank with rounding: for 300 values at 0.99, 0.99 × 299 + 0.5 = 296.51 gives index 296.
double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5);
  return values[at];
}

}  // namespace

int main() {
  nalvo::bench::ThrowAwayHome home("nalvo-send-bench");
  OutputSink sink;
  nalvo::pty::PtyState state;
  std::vector<std::string> targets;
  // Runs sleep, so nothing ever reads this terminal's input.
  start(sink, state, "t-stuck", "exec sleep 100000");
  targets.push_back("t-stuck");
  // Nine more targets discard what they read, making ten in all with the stuck one.
  for (int i = 1; i < 10; ++i) {
    targets.push_back("t-reader-" + std::to_string(i));
    start(sink, state, targets.back(), "exec cat > /dev/null");
  }
  // cat echoes each keystroke back, and that echo is what round_trip_ms waits for.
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
    // Delivery runs on its own thread while this thread keeps sampling until it ends, so the count
    // of samples during delivery depends on how long delivery takes.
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
    // Per-round ratio of the p99 during delivery to the idle p99 of the same round.
    ratio_p99.push_back(send_p99.back() / idle_p99.back());
    delivery_seconds.push_back(seconds);
    std::printf("round %d: idle p50 %.3f p99 %.3f ms (%zu) | during send p50 %.3f p99 %.3f ms (%zu), send %.2f s\n",
                round, idle_p50.back(), idle_p99.back(), idle.size(), send_p50.back(), send_p99.back(),
                during.size(), seconds);
  }
  std::printf("keystroke round trip, ms, %d paired rounds:\n", rounds);
  nalvo::bench::print_spread_line("idle p50", idle_p50);
  nalvo::bench::print_spread_line("idle p99", idle_p99);
  nalvo::bench::print_spread_line("during send p50", send_p50);
  nalvo::bench::print_spread_line("during send p99", send_p99);
  nalvo::bench::print_spread_line("send to 10 terminals, s", delivery_seconds);
  nalvo::bench::print_spread_line("ratio p99 (during send / idle)", ratio_p99);

  // Closes all eleven terminals, with their results ignored.
  for (const auto& id : targets) (void)nalvo::pty::close_pty(state, id);
  (void)nalvo::pty::close_pty(state, echo_id);
  return 0;
}
