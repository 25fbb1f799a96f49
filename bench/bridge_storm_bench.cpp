// The bridge under a storm: clients (the second argument, 64 by default) each send 16 MiB - 1 bytes
// without a line feed while an honest client keeps listing, for a number of rounds (the first
// argument, 1 by default). Reports,
// round by round, the server's resident memory growth at its peak and once the round is over, how
// many were refused, and the honest latency against the same client's latency with no storm,
// measured in this run.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bridge_bench_server.hpp"
#include "paired_runs.hpp"
#include "platform/socket_stream.hpp"
#include "support/resident_memory.hpp"

namespace {

using namespace std::chrono_literals;
using namespace nalvo::bench;
using Clock = std::chrono::steady_clock;

int storm_clients = 64;
constexpr std::size_t kStormLine = 16 * 1024 * 1024 - 1;
constexpr int kCalmLists = 500;
constexpr auto kSettle = 1s;  // after a round, before its resident memory is read

// One honest list, in milliseconds; negative when it was not answered.
double honest_list_ms(std::uint16_t port, const std::string& line) {
  const auto start = Clock::now();
  auto socket = nalvo::platform::connect_loopback(port);
  if (!socket || !nalvo::platform::send_all(socket->get(), line, 10s)) return -1;
  auto reply = nalvo::platform::read_to_end(socket->get(), 10s);
  if (!reply || reply->rfind("{\"browsers\"", 0) != 0) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The storm's clients: each sends its unfinished line and counts the replies that refuse it.
struct StormResult {
  int refused = 0;
  double seconds = 0;
};

StormResult run_storm(std::uint16_t port) {
  const std::string chunk(64 * 1024, 'x');
  std::atomic<int> refused{0};
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (int c = 0; c < storm_clients; ++c) {
    clients.emplace_back([&] {
      auto socket = nalvo::platform::connect_loopback(port);
      if (!socket) return;
      for (std::size_t left = kStormLine; left > 0;) {
        const std::size_t size = std::min(left, chunk.size());
        if (!nalvo::platform::send_all(socket->get(), std::string_view(chunk).substr(0, size), 10s)) break;
        left -= size;
      }
      auto reply = nalvo::platform::read_to_end(socket->get(), 2s);
      if (reply && reply->find("\"ok\":false") != std::string::npos) ++refused;
    });
  }
  for (auto& client : clients) client.join();
  return {refused.load(), std::chrono::duration<double>(Clock::now() - start).count()};
}

double mib(long kib) { return kib / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  if (argc > 2) storm_clients = std::max(1, std::atoi(argv[2]));
  auto bridge = start_listing_bridge();
  if (!bridge) return 1;
  const std::uint16_t port = bridge->port();
  const std::string& line = bridge->list_line;

  std::vector<double> calm;
  for (int i = 0; i < kCalmLists; ++i) calm.push_back(honest_list_ms(port, line));

  std::printf("storm: %d clients x %zu bytes without a line feed, %d round(s); budget 64 MiB, one line 16 MiB\n",
              storm_clients, kStormLine, rounds);
  const long start_kib = nalvo::testing::resident_kib();
  std::vector<double> stormy, peaks, afters;
  int unanswered = 0;
  for (int round = 1; round <= rounds; ++round) {
    nalvo::testing::ResidentPeak peak(std::chrono::milliseconds(2));
    std::atomic<bool> storming{true};
    std::thread honest([&] {
      while (storming) {
        const double ms = honest_list_ms(port, line);
        if (ms < 0) ++unanswered;
        else stormy.push_back(ms);
      }
    });
    const StormResult storm = run_storm(port);
    storming = false;
    honest.join();
    const long peak_kib = peak.stop() + (peak.start_kib() - start_kib);
    std::this_thread::sleep_for(kSettle);
    const long after_kib = nalvo::testing::resident_kib() - start_kib;
    peaks.push_back(mib(peak_kib));
    afters.push_back(mib(after_kib));
    std::printf("round %2d: %.1f s, refused %d of %d, resident growth peak %.1f MiB, after %.1f MiB\n", round,
                storm.seconds, storm.refused, storm_clients, mib(peak_kib), mib(after_kib));
  }
  const Spread peak_spread = spread_of(peaks), after_spread = spread_of(afters);
  std::printf("resident growth over the rounds: peak median %.1f MiB (%.1f..%.1f), after median %.1f MiB (%.1f..%.1f)\n",
              peak_spread.median, peak_spread.low, peak_spread.high, after_spread.median, after_spread.low,
              after_spread.high);
  std::printf("honest list during the storm: %zu answered, %d unanswered, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
              stormy.size(), unanswered, quantile(stormy, 0.5), quantile(stormy, 0.99), quantile(stormy, 1.0));
  std::printf("honest list with no storm:    p50 %.3f ms, p99 %.3f ms\n", quantile(calm, 0.5), quantile(calm, 0.99));
  std::printf("storm/calm ratio: p50 %.2fx, p99 %.2fx\n", quantile(stormy, 0.5) / quantile(calm, 0.5),
              quantile(stormy, 0.99) / quantile(calm, 0.99));
  return 0;
}
