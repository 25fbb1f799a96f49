// The bridge under a storm: 64 clients each send 16 MiB - 1 bytes without a line feed while an
// honest client keeps listing. Reports the server's resident memory growth, how many were refused,
// and the honest latency against the same client's latency with no storm, measured in this run.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_server.hpp"
#include "common/bridge_token.hpp"
#include "common/log.hpp"
#include "paired_runs.hpp"
#include "platform/socket_stream.hpp"
#include "support/resident_memory.hpp"

namespace {

using namespace std::chrono_literals;
using namespace nalvo::bench;
using Clock = std::chrono::steady_clock;

constexpr int kStormClients = 64;
constexpr std::size_t kStormLine = 16 * 1024 * 1024 - 1;
constexpr int kCalmLists = 500;

class DiscardingSink : public nalvo::EventSink {
 public:
  void emit(const std::string&, const nalvo::Json&) override {}
};

// One honest list, in milliseconds; negative when it was not answered.
double honest_list_ms(std::uint16_t port, const std::string& line) {
  const auto start = Clock::now();
  auto socket = nalvo::platform::connect_loopback(port);
  if (!socket || !nalvo::platform::send_all(socket->get(), line, 10s)) return -1;
  auto reply = nalvo::platform::read_to_end(socket->get(), 10s);
  if (!reply || reply->rfind("{\"browsers\"", 0) != 0) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  const std::string token = nalvo::make_bridge_token();
  DiscardingSink sink;
  auto graph = std::make_shared<nalvo::bridge::GraphState>();
  (void)nalvo::bridge::sync_graph(*graph, {{{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "B"}}, {}, std::nullopt});
  auto server = nalvo::bridge::start_bridge(sink, std::make_shared<nalvo::pty::PtyState>(), token, graph);
  if (!server) return 1;
  const std::uint16_t port = (*server)->port();
  const std::string line =
      nalvo::Json{{"token", nalvo::derive_terminal_token(token, "term-a")}, {"from", "term-a"}, {"verb", "list"}}.dump() +
      "\n";

  std::vector<double> calm;
  for (int i = 0; i < kCalmLists; ++i) calm.push_back(honest_list_ms(port, line));

  nalvo::testing::ResidentPeak peak(std::chrono::milliseconds(2));
  std::atomic<bool> storming{true};
  std::vector<double> stormy;
  int unanswered = 0;
  std::thread honest([&] {
    while (storming) {
      const double ms = honest_list_ms(port, line);
      if (ms < 0) ++unanswered;
      else stormy.push_back(ms);
    }
  });
  const std::string chunk(64 * 1024, 'x');
  std::atomic<int> refused{0};
  std::vector<std::thread> clients;
  const auto storm_start = Clock::now();
  for (int c = 0; c < kStormClients; ++c) {
    clients.emplace_back([&] {
      auto socket = nalvo::platform::connect_loopback(port);
      if (!socket) return;
      for (std::size_t left = kStormLine; left > 0;) {
        const std::size_t size = std::min(left, chunk.size());
        if (!nalvo::platform::send_all(socket->get(), std::string_view(chunk).substr(0, size), 10s)) break;
        left -= size;
      }
      auto reply = nalvo::platform::read_to_end(socket->get(), 2s);
      if (reply && reply->find("grande demais") != std::string::npos) ++refused;
    });
  }
  for (auto& client : clients) client.join();
  const double storm_seconds = std::chrono::duration<double>(Clock::now() - storm_start).count();
  storming = false;
  honest.join();
  const long growth_kib = peak.stop();

  std::printf("storm: %d clients x %zu bytes without a line feed, %.1f s\n", kStormClients, kStormLine, storm_seconds);
  std::printf("refused as too large: %d of %d\n", refused.load(), kStormClients);
  std::printf("server resident memory growth, peak: %.1f MiB (budget 64 MiB)\n", growth_kib / 1024.0);
  std::printf("honest list during the storm: %zu answered, %d unanswered, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
              stormy.size(), unanswered, quantile(stormy, 0.5), quantile(stormy, 0.99), quantile(stormy, 1.0));
  std::printf("honest list with no storm:    p50 %.3f ms, p99 %.3f ms\n", quantile(calm, 0.5), quantile(calm, 0.99));
  std::printf("storm/calm ratio: p50 %.2fx, p99 %.2fx\n", quantile(stormy, 0.5) / quantile(calm, 0.5),
              quantile(stormy, 0.99) / quantile(calm, 0.99));
  return 0;
}
