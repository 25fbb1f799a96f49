// The bridge when a client with a valid token sends many complete large lines whose handling
// blocks: each is a `send` to one of 16 terminals that never read their input, so every delivery
// waits out its bounded write. Reports the server's resident memory growth at its peak and once the clients
// are done, how many lines were answered and how many refused. Arguments: the number of clients
// (160 by default) and the line size in bytes (4 MiB by default; 1048476 is a line just under 1 MiB). The clients send their lines one after
// the other, each whole before the next begins, and all of them wait for their replies at once;
// so the lines are complete, not unfinished ones sharing the server's memory while they arrive.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_server.hpp"
#include "bridge_bench_server.hpp"
#include "common/bridge_state.hpp"
#include "common/bridge_token.hpp"
#include "platform/socket_stream.hpp"
#include "pty/ensure_pty.hpp"
#include "pty/session_commands.hpp"
#include "support/resident_memory.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kSettle = 1s;
constexpr int kStuckTerminals = 16;  // a terminal takes one delivery at a time: spread the waits

double mib(long kib) { return kib / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::max(1, std::atoi(argv[1])) : 160;
  const std::size_t line_bytes = argc > 2 ? std::max<std::size_t>(1024, std::strtoull(argv[2], nullptr, 10)) : 4 << 20;
  auto home = std::filesystem::temp_directory_path() / ("nalvo-blocked-send-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("SHELL", "/bin/sh", 1);
  unsetenv("USERPROFILE");

  nalvo::bench::DiscardingSink sink;
  auto ptys = std::make_shared<nalvo::pty::PtyState>();
  const std::string token = nalvo::make_bridge_token();
  nalvo::BridgeState bridge{token, std::nullopt, 0};
  nalvo::bridge::GraphSnapshot snapshot;
  snapshot.labels["term-a"] = "A";
  for (int t = 0; t < kStuckTerminals; ++t) {
    const std::string id = "term-stuck-" + std::to_string(t);
    if (auto started = nalvo::pty::ensure_pty(sink, *ptys, bridge, {id, std::nullopt, std::nullopt, "exec sleep 100000", std::nullopt});
        !started) {
      std::fprintf(stderr, "no terminal: %s\n", started.error().c_str());
      return 1;
    }
    snapshot.adjacency["term-a"].push_back(id);
  }
  auto graph = std::make_shared<nalvo::bridge::GraphState>();
  (void)nalvo::bridge::sync_graph(*graph, std::move(snapshot));
  auto server = nalvo::bridge::start_bridge(sink, ptys, token, graph);
  if (!server) return 1;
  const std::uint16_t port = (*server)->port();
  std::vector<std::string> lines;
  for (int t = 0; t < kStuckTerminals; ++t)
    lines.push_back(nalvo::Json{{"token", nalvo::derive_terminal_token(token, "term-a")},
                                {"from", "term-a"},
                                {"verb", "send"},
                                {"target", "term-stuck-" + std::to_string(t)},
                                {"message", std::string(line_bytes - 200, 'm')}}
                        .dump() +
                    "\n");

  const long start_kib = nalvo::testing::resident_kib();
  nalvo::testing::ResidentPeak peak(std::chrono::milliseconds(2));
  std::atomic<int> answered{0}, refused{0}, lost{0};
  std::mutex sending;
  std::string refusal;
  std::vector<std::thread> senders;
  const auto start = Clock::now();
  for (int c = 0; c < clients; ++c)
    senders.emplace_back([&, c] {
      nalvo::Result<nalvo::platform::SocketFd> socket = nalvo::fail("not connected");
      {
        std::lock_guard turn(sending);
        socket = nalvo::platform::connect_loopback(port);
        if (!socket || !nalvo::platform::send_all(socket->get(), lines[c % kStuckTerminals], 120s)) {
          ++lost;
          return;
        }
      }
      auto reply = nalvo::platform::read_to_end(socket->get(), 300s);
      if (!reply || reply->empty()) {
        ++lost;
      } else if (reply->find("\"ok\":true") != std::string::npos) {
        ++answered;
      } else {
        ++refused;
        std::lock_guard turn(sending);
        refusal = *reply;
      }
    });
  for (auto& sender : senders) sender.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long peak_kib = peak.stop();
  std::this_thread::sleep_for(kSettle);
  const long after_kib = nalvo::testing::resident_kib() - start_kib;

  std::printf("%d clients at once, each one `send` line of %zu bytes to a terminal that does not read; %.1f s\n",
              clients, line_bytes, seconds);
  std::printf("answered %d, refused %d, no answer %d\n", answered.load(), refused.load(), lost.load());
  if (!refusal.empty()) std::printf("a refusal: %s", refusal.c_str());
  std::printf("server resident memory growth: peak %.1f MiB, after %.1f MiB (budget 64 MiB; all lines together %.0f MiB)\n",
              mib(peak_kib), mib(after_kib), clients * static_cast<double>(line_bytes) / (1 << 20));

  for (int t = 0; t < kStuckTerminals; ++t) (void)nalvo::pty::close_pty(*ptys, "term-stuck-" + std::to_string(t));
  server->reset();
  std::filesystem::remove_all(home);
  return 0;
}
