// `list` over the real bridge against a bare C loopback exchange whose reply has the same size,
// at 1, 100 and 1,000 neighbours of each kind; how long `list` holds the graph lock; and one
// `nalvo list` process against `/bin/true`. Every figure is paired run by run.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_handler.hpp"
#include "bridge/bridge_server.hpp"
#include "bridge_bench_server.hpp"
#include "common/bridge_token.hpp"
#include "paired_runs.hpp"

extern char** environ;

namespace {

using namespace nalvo::bench;
using Clock = std::chrono::steady_clock;

// There are 11 paired runs; each run's figure is the median of 20 exchanges or 20 processes.
constexpr int kRuns = 11;
constexpr int kExchangesPerRun = 20;
// kLockLists: the number of direct list calls timed per kind in the lock section.
constexpr int kLockLists = 1000;
constexpr int kProcessesPerRun = 20;

// A blocking loopback connect. Any failure aborts, because a figure with missing exchanges would
// mean nothing.
int connect_to(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  return fd;
}

// The client side of both: connect, write the line, read to the close. Answers the bytes read.
std::size_t exchange(std::uint16_t port, const std::string& line) {
  // Serves both the bridge and the baseline, so both pay the same client-side cost.
  const int fd = connect_to(port);
  // The whole line must go out in one send, or the benchmark aborts.
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) std::abort();
  char buffer[65536];
  std::size_t total = 0;
  // Reads until the peer closes or recv fails. The total includes the reply's line feed; main uses
  // it as the reply size for the baseline.
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) total += static_cast<std::size_t>(n);
  ::close(fd);
  return total;
}

// The baseline: a blocking accept loop that reads one line and answers a reply made beforehand.
class CExchangeServer {
 public:
  // The port stays zero from the zeroed address, so the kernel picks one, and getsockname reads it
  // back. Aborts if binding, listening or reading the port fails.
  CExchangeServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 128) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  // The listener is closed only after the join, so its descriptor cannot be reused while the
  // thread may still call accept on it.
  ~CExchangeServer() {
    ::shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
    thread_.join();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }
  // Only between exchanges.
  void set_reply_size(std::size_t size) { reply_ = std::string(size - 1, 'x') + "\n"; }

 private:
  // Serves one client at a time. It reads until a received chunk holds a line feed, or until end
  // of stream or an error. It then sends the whole prepared reply and closes, which ends the
  // client's read.
  void run() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // accept fails once the destructor shuts the listener down, and that ends the thread.
      if (client < 0) return;
      char buffer[8192];
      for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, 0)) > 0;)
        if (std::memchr(buffer, '\n', static_cast<std::size_t>(n))) break;
      // Partial sends are continued from the offset reached. A failed send gives up on this client
      // only.
      for (std::size_t sent = 0; sent < reply_.size();) {
        ssize_t n = ::send(client, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  // Set through set_reply_size. It holds size - 1 'x' bytes and a line feed: a size of 150 gives
  // 149 'x' bytes and "\n", so both servers send the same number of bytes. The size must be at
  // least 1, as any measured bridge reply is.
  std::string reply_;
  std::thread thread_;
};

struct Kind {
  const char* name;
  const char* id_prefix;
};
// Five kinds. Each neighbour id is the kind's prefix followed by a number.
constexpr Kind kKinds[] = {
    {"terminal", "terminal-lq2x5k9a-"}, {"note", "note-lq2x5k9a-"},       {"diagram", "diagram-lq2x5k9a-"},
    {"html", "html-lq2x5k9a-"},         {"browser", "browser-lq2x5k9a-"},
};

// term-a connected to `count` nodes of one kind, with labels of a typical length.
void connect_neighbours(nalvo::bridge::GraphState& graph, const Kind& kind, int count) {
  // Syncs the graph to a snapshot in which term-a's only neighbours are count nodes of one kind.
  // Numbers start at 1000, so a count of 1000 gives suffixes 1000 to 1999, all of four digits, and
  // every id of a kind has the same length.
  nalvo::bridge::GraphSnapshot snapshot;
  snapshot.labels["term-a"] = "Alpha";
  snapshot.kinds["term-a"] = "terminal";
  auto& neighbours = snapshot.adjacency["term-a"];
  for (int i = 0; i < count; ++i) {
    const std::string id = kind.id_prefix + std::to_string(1000 + i);
    neighbours.push_back(id);
    // Each label has a multi-byte UTF-8 character, so the reply encodes non-ASCII text.
    snapshot.labels[id] = std::string(kind.name) + " número " + std::to_string(i);
    snapshot.kinds[id] = kind.name;
  }
  snapshot.workspace_id = "ws-bench";
  (void)nalvo::bridge::sync_graph(graph, std::move(snapshot));
}

// How long each lock taken by the thread that runs `lists` was held, in microseconds: the mutex
// calls are wrapped below, and `list` takes no lock but the graph's.
thread_local std::vector<double>* lock_holds = nullptr;
// One time per thread, so a hold is measured from this thread's most recent lock.
thread_local Clock::time_point locked_at;

// Records only while lock_holds points at holds, and only on the calling thread. The server's own
// threads see a null pointer and record nothing.
std::vector<double> lock_hold_times(const std::function<void()>& lists) {
  std::vector<double> holds;
  // Space for 65536 entries is reserved up front, so pushes made from inside the unlock wrapper do
  // not reallocate during a normal run.
  holds.reserve(1 << 16);
  lock_holds = &holds;
  lists();
  lock_holds = nullptr;
  return holds;
}

// Each run is the median of 20 spawns. A spawn failure, or an abnormal or non-zero exit, aborts
// the benchmark.
double process_micros(const std::vector<std::string>& argv, char** env) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Each child's standard output goes to /dev/null, so printing is not timed.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const double micros = median_micros(kProcessesPerRun, [&] {
    pid_t pid;
    int status = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env) != 0) std::abort();
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  });
  posix_spawn_file_actions_destroy(&actions);
  return micros;
}

}  // namespace

// The C library's own entry points, under the names it keeps for old programs.
__asm__(".symver real_mutex_lock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver real_mutex_unlock,__pthread_mutex_unlock@GLIBC_2.2.5");

extern "C" {
int real_mutex_lock(pthread_mutex_t* mutex);
int real_mutex_unlock(pthread_mutex_t* mutex);

// Defining pthread_mutex_lock here makes calls to it in this program reach this wrapper. The time
// is stamped after the real lock returns, so waiting for the mutex is not counted as holding it.
int pthread_mutex_lock(pthread_mutex_t* mutex) {
  const int locked = real_mutex_lock(mutex);
  if (lock_holds) locked_at = Clock::now();
  return locked;
}

// The hold is recorded before the real unlock, so the time spent releasing is not counted.
int pthread_mutex_unlock(pthread_mutex_t* mutex) {
  if (lock_holds) lock_holds->push_back(std::chrono::duration<double, std::micro>(Clock::now() - locked_at).count());
  return real_mutex_unlock(mutex);
}
}

int main(int argc, char** argv) {
  // Notes, diagrams and HTML pages resolve their files below a home of the benchmark's own.
  char home_template[] = "/tmp/nalvo-bench-XXXXXX";
  // The home directory has a unique name from mkdtemp and is removed at the end.
  const std::filesystem::path home = ::mkdtemp(home_template);
  setenv("HOME", home.c_str(), 1);
  unsetenv("USERPROFILE");

  const std::string token = nalvo::make_bridge_token();
  nalvo::bench::DiscardingSink sink;
  auto ptys = std::make_shared<nalvo::pty::PtyState>();
  auto graph = std::make_shared<nalvo::bridge::GraphState>();
  // The server starts with an empty graph; each row fills the graph before it is measured.
  auto server = nalvo::bridge::start_bridge(sink, ptys, token, graph);
  if (!server) {
    std::fprintf(stderr, "bridge did not start: %s\n", server.error().c_str());
    return 1;
  }
  const std::uint16_t port = (*server)->port();
  const std::string terminal_token = nalvo::derive_terminal_token(token, "term-a");
  const std::string list_line =
      nalvo::Json{{"token", terminal_token}, {"from", "term-a"}, {"verb", "list"}}.dump() + "\n";
  CExchangeServer baseline;

  std::printf("list over the bridge against a C loopback exchange of the same reply size\n");
  std::printf("(%d paired runs, each the median of %d exchanges; median (min..max))\n", kRuns, kExchangesPerRun);
  std::printf("%-9s %6s %8s  %-28s %-28s %s\n", "kind", "count", "bytes", "bridge us", "C exchange us", "ratio");
  for (const Kind& kind : kKinds) {
    for (int count : {1, 100, 1000}) {
      connect_neighbours(*graph, kind, count);
      // One bridge exchange gives the exact reply size for this kind and count, and it also warms
      // up the bridge before timing.
      const std::size_t reply_size = exchange(port, list_line);
      baseline.set_reply_size(reply_size);
      // The bridge is the subject and the C exchange of the same reply size is the baseline, run
      // by run.
      PairedResult result = paired_runs(
          kRuns, [&] { return median_micros(kExchangesPerRun, [&] { exchange(port, list_line); }); },
          [&] { return median_micros(kExchangesPerRun, [&] { exchange(baseline.port(), list_line); }); });
      std::printf("%-9s %6d %8zu  ", kind.name, count, reply_size);
      print_paired_row(result);
    }
  }

  std::printf("\ngraph lock held by one list with 1000 neighbours, us (%d lists each)\n", kLockLists);
  std::printf("%-9s %10s %10s %10s\n", "kind", "median", "p99", "max");
  // The lock section calls handle_bridge_request directly on this thread, with no sockets. Only
  // this thread records its lock holds, and each call is one list.
  const nalvo::bridge::BridgeContext context{sink, ptys, token, graph};
  // The request is the list line without its line feed.
  const std::string request = list_line.substr(0, list_line.size() - 1);
  for (const Kind& kind : kKinds) {
    connect_neighbours(*graph, kind, 1000);
    std::vector<double> holds = lock_hold_times([&] {
      for (int i = 0; i < kLockLists; ++i) (void)nalvo::bridge::handle_bridge_request(request, context);
    });
    std::printf("%-9s %10.2f %10.2f %10.2f\n", kind.name, quantile(holds, 0.5), quantile(holds, 0.99),
                quantile(holds, 1.0));
  }

  // The companion: a real `nalvo list` against the same server.
  connect_neighbours(*graph, kKinds[0], 1);
  // Uses the first argument, or a nalvo-cli file next to this benchmark. If that CLI cannot be
  // spawned or fails, process_micros aborts.
  std::filesystem::path cli = argc > 1 ? argv[1] : std::filesystem::path(argv[0]).parent_path() / "nalvo-cli";
  // Only term-a's node id, the server's port, term-a's token and a PATH are passed to the child.
  // env holds pointers into env_texts.
  std::vector<std::string> env_texts = {"NALVO_NODE_ID=term-a", "NALVO_PORT=" + std::to_string(port),
                                        "NALVO_TOKEN=" + terminal_token, "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (auto& text : env_texts) env.push_back(text.data());
  env.push_back(nullptr);
  PairedResult process = paired_runs(
      kRuns, [&] { return process_micros({cli.string(), "list"}, env.data()); },
      [&] { return process_micros({"/bin/true"}, env.data()); });
  std::printf("\nnalvo list process against /bin/true (%d paired runs, each the median of %d)\n", kRuns,
              kProcessesPerRun);
  std::printf("nalvo list ");
  print_spread(" us", process.subject);
  std::printf("\n/bin/true  ");
  print_spread(" us", process.baseline);
  std::printf("\nratio      ");
  print_spread("x", process.ratio);
  std::printf("\n");

  std::filesystem::remove_all(home);
  return 0;
}
