// The bridge under a connection storm: four threads open 2,000 connections that send nothing,
// as fast as they can, while four honest clients keep connecting and listing. Reports, run by run,
// the honest connect latency against the same clients' latency with no storm (measured in this
// run), how many honest connects waited for the kernel's SYN retry, and how often the listen
// queue overflowed (TcpExtListenOverflows, counted system-wide) meanwhile.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge_bench_server.hpp"
#include "paired_runs.hpp"
#include "platform/socket_stream.hpp"

namespace {

using namespace std::chrono_literals;
using namespace nalvo::bench;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kStormThreads = 4;
constexpr int kStormConnections = 2000;
constexpr int kHonestClients = 4;
constexpr int kCalmConnects = 300;
constexpr double kRetriedMs = 500;  // a connect this slow waited for a SYN to be sent again
constexpr auto kAfterStorm = 1500ms;  // honest connects go on this long after the last storm connect
constexpr auto kHonestGap = 2ms;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The system-wide count of connections dropped because a listen queue was full.
long listen_overflows() {
  std::ifstream netstat("/proc/net/netstat");
  std::string names, values;
  while (std::getline(netstat, names) && std::getline(netstat, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream name_words(names), value_words(values);
    std::string name, value;
    while (name_words >> name && value_words >> value)
      if (name == "ListenOverflows") return std::stol(value);
  }
  return -1;
}

// One honest exchange: the connect's latency in ms, negative when the list was not answered.
double honest_connect_ms(std::uint16_t port, const std::string& line) {
  const auto start = Clock::now();
  auto socket = nalvo::platform::connect_loopback(port);
  if (!socket) return -1;
  const double connect_ms = ms_since(start);
  if (!nalvo::platform::send_all(socket->get(), line, 10s)) return -1;
  auto reply = nalvo::platform::read_to_end(socket->get(), 10s);
  if (!reply || reply->rfind("{\"browsers\"", 0) != 0) return -1;
  return connect_ms;
}

// A connect that does not wait for the handshake; the descriptor, or -1.
int open_without_waiting(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

struct Run {
  std::vector<double> connects;
  int unanswered = 0;
  long overflows = 0;
};

Run run_storm(std::uint16_t port, const std::string& line) {
  Run run;
  const long overflows_before = listen_overflows();
  std::atomic<bool> storming{true};
  std::vector<std::vector<double>> honest_connects(kHonestClients);
  std::atomic<int> unanswered{0};
  std::vector<std::thread> honest;
  for (int h = 0; h < kHonestClients; ++h)
    honest.emplace_back([&, h] {
      while (storming) {
        const double ms = honest_connect_ms(port, line);
        if (ms < 0) ++unanswered;
        else honest_connects[h].push_back(ms);
        std::this_thread::sleep_for(kHonestGap);
      }
    });
  std::vector<std::vector<int>> opened(kStormThreads);
  std::vector<std::thread> storm;
  for (int t = 0; t < kStormThreads; ++t)
    storm.emplace_back([&, t] {
      for (int i = 0; i < kStormConnections / kStormThreads; ++i) opened[t].push_back(open_without_waiting(port));
    });
  for (auto& thread : storm) thread.join();
  std::this_thread::sleep_for(kAfterStorm);
  storming = false;
  for (auto& thread : honest) thread.join();
  for (const auto& connects : honest_connects) run.connects.insert(run.connects.end(), connects.begin(), connects.end());
  run.unanswered = unanswered;
  run.overflows = listen_overflows() - overflows_before;
  for (const auto& fds : opened)
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  std::this_thread::sleep_for(500ms);  // the server sees the closes before the next run
  return run;
}

}  // namespace

int main() {
  // The storm's descriptors and the server's together exceed the usual soft limit.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &files);
  }
  auto bridge = start_listing_bridge();
  if (!bridge) return 1;
  const std::uint16_t port = bridge->port();
  const std::string& line = bridge->list_line;

  std::printf("connection storm: %d threads open %d connections that send nothing; %d runs\n", kStormThreads,
              kStormConnections, kRuns);
  std::vector<double> p50s, p99s, maxes, calm_p99s, ratios, retried, overflows;
  for (int r = 1; r <= kRuns; ++r) {
    std::vector<double> calm;
    for (int i = 0; i < kCalmConnects; ++i) {
      const double ms = honest_connect_ms(port, line);
      if (ms >= 0) calm.push_back(ms);
    }
    const Run run = run_storm(port, line);
    p50s.push_back(quantile(run.connects, 0.5));
    p99s.push_back(quantile(run.connects, 0.99));
    maxes.push_back(quantile(run.connects, 1.0));
    calm_p99s.push_back(quantile(calm, 0.99));
    ratios.push_back(p99s.back() / calm_p99s.back());
    overflows.push_back(static_cast<double>(run.overflows));
    retried.push_back(static_cast<double>(
        std::count_if(run.connects.begin(), run.connects.end(), [](double ms) { return ms >= kRetriedMs; })));
    std::printf("run %d: honest connects %zu (%d unanswered, %.0f waited >= %.0f ms), p50 %.3f ms, p99 %.3f ms, "
                "max %.3f ms; no storm p99 %.3f ms; listen overflows +%ld\n",
                r, run.connects.size(), run.unanswered, retried.back(), kRetriedMs, p50s.back(), p99s.back(),
                maxes.back(), calm_p99s.back(), run.overflows);
  }
  const auto print = [](const char* name, const std::vector<double>& values) {
    const Spread s = spread_of(values);
    std::printf("%-44s median %9.3f  (min %9.3f, max %9.3f)\n", name, s.median, s.low, s.high);
  };
  print("honest connect during storm p50, ms", p50s);
  print("honest connect during storm p99, ms", p99s);
  print("honest connect during storm max, ms", maxes);
  print("honest connect with no storm p99, ms", calm_p99s);
  print("ratio p99 (storm / no storm)", ratios);
  print("honest connects that waited for a SYN retry", retried);
  print("TcpExtListenOverflows per run", overflows);
  return 0;
}
