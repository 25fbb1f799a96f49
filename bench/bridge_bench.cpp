// Bridge throughput: `list` against the real server versus a bare loopback line-echo server,
// both driven by the same 8 concurrent clients; then one `nalvo list` process versus `/bin/true`.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_server.hpp"
#include "common/bridge_token.hpp"
#include "platform/socket_listener.hpp"
#include "platform/socket_poller.hpp"
#include "platform/socket_stream.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using nalvo::platform::SocketFd;

// Eight client threads each make kRequestsPerClient requests on a new connection every time, so
// one drive makes 8 × 2000 = 16000 exchanges.
constexpr int kClients = 8;
constexpr int kRequestsPerClient = 2000;
// Each server is driven three times and only its best rate is kept.
constexpr int kRounds = 3;
constexpr int kProcessRuns = 40;

// Takes the events the bridge emits and does no work with them, so the figures cover request
// handling without any event delivery.
class DiscardingSink : public nalvo::EventSink {
 public:
  void emit(const std::string&, const nalvo::Json&) override {}
};

// The baseline: one thread, one poller; reads a line, writes it back, closes. Nothing else.
class EchoServer {
 public:
  // The listener is watched before the thread starts, so a connection that arrives early is still
  // reported. Throws when either the loopback listener or the poller cannot be made.
  EchoServer() {
    auto listener = nalvo::platform::listen_loopback(128);
    auto poller = nalvo::platform::SocketPoller::create();
    if (!listener || !poller) throw std::runtime_error("echo server cannot start");
    listener_ = std::move(*listener);
    poller_ = std::move(*poller);
    port_ = *nalvo::platform::local_port(listener_);
    (void)poller_->watch(listener_.get());
    thread_ = std::thread([this] { run(); });
  }
  // stopping_ is set before the wake so the woken loop sees it at its next check; without the
  // wake, the loop would still stop within one 100 ms wait.
  ~EchoServer() {
    stopping_ = true;
    poller_->wake();
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

 private:
  // State of one connection: its socket, held while the line arrives, and the bytes read so far.
  struct Pending {
    SocketFd socket;
    std::string line;
  };

  void run() {
    // Indexed by descriptor number, so the fd the poller reports finds its connection without a
    // map.
    std::vector<Pending> pending(65536);
    while (!stopping_) {
      for (int fd : poller_->wait(100ms)) {
        if (fd == listener_.get()) {
          // Accepts until the listener yields no valid socket, so one readiness report drains
          // every queued connection.
          for (;;) {
            auto accepted = nalvo::platform::accept_connection(listener_);
            if (!accepted.socket.valid()) break;
            const int new_fd = accepted.socket.get();
            (void)poller_->watch(new_fd);
            pending[new_fd] = {std::move(accepted.socket), {}};
          }
          continue;
        }
        Pending& connection = pending[fd];
        char buffer[8192];
        auto read = nalvo::platform::read_some(fd, buffer, sizeof buffer);
        // A would_block read leaves the connection watched and its partial line kept.
        if (read.status == nalvo::platform::ReadStatus::would_block) continue;
        connection.line.append(buffer, read.bytes);
        const bool complete = connection.line.find('\n') != std::string::npos;
        // Reading goes on only while no line feed has arrived and the read returned data. A line
        // feed, an end of stream or an error all lead to the reply. A 90-byte line that arrives as
        // 60 and then 30 bytes waits after the first read and is answered after the second.
        if (!complete && read.status == nalvo::platform::ReadStatus::data) continue;
        // The descriptor is forgotten before the send, so the poller stops reporting it before its
        // slot is reset.
        poller_->forget(fd);
        (void)nalvo::platform::send_all(fd, connection.line, 1000ms);
        // Resetting the slot drops the socket and the buffered text, so a later accept that gets
        // the same descriptor number starts with an empty line.
        connection = {};
      }
    }
  }

  SocketFd listener_;
  std::unique_ptr<nalvo::platform::SocketPoller> poller_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Requests per second of `kClients` clients, each connecting, sending `line`, reading to the close.
double drive(std::uint16_t port, const std::string& line, std::size_t expected_reply_size) {
  // A failed connect, send or read, or a reply of the wrong size, is counted here, but the request
  // still counts toward the rate.
  std::atomic<int> failures{0};
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      for (int i = 0; i < kRequestsPerClient; ++i) {
        auto socket = nalvo::platform::connect_loopback(port);
        if (!socket || !nalvo::platform::send_all(socket->get(), line, 5000ms)) {
          ++failures;
          continue;
        }
        auto reply = nalvo::platform::read_to_end(socket->get(), 5000ms);
        if (!reply || reply->size() != expected_reply_size) ++failures;
      }
    });
  }
  for (auto& client : clients) client.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failures > 0) std::fprintf(stderr, "  %d failed requests\n", failures.load());
  // The rate divides every attempted request by the wall time: 16000 requests over 2.0 s gives
  // 8000 requests/s.
  return kClients * kRequestsPerClient / seconds;
}

// Mean wall time of running `argv` to its end, in milliseconds.
double process_ms(const std::vector<std::string>& argv, char** env) {
  // args points into the argv strings, so they must outlive every spawn.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Each child's standard output goes to /dev/null, so its printing does not slow the measured
  // run.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  for (int i = 0; i < kProcessRuns; ++i) {
    pid_t pid;
    // A failed spawn, or an abnormal or non-zero exit, gives -1, which main reports as pending for
    // the CLI.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The mean covers spawning and waiting for each of the 40 runs.
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kProcessRuns;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string token = nalvo::make_bridge_token();
  DiscardingSink sink;
  // The graph gives term-a one neighbour, term-b, so list answers with exactly one connection.
  auto graph = std::make_shared<nalvo::bridge::GraphState>();
  nalvo::bridge::GraphSnapshot snapshot;
  snapshot.adjacency = {{"term-a", {"term-b"}}};
  snapshot.labels = {{"term-a", "Alpha"}, {"term-b", "Beta"}};
  snapshot.kinds = {{"term-a", "terminal"}, {"term-b", "terminal"}};
  snapshot.workspace_id = "ws-bench";
  (void)nalvo::bridge::sync_graph(*graph, snapshot);
  auto server = nalvo::bridge::start_bridge(sink, std::make_shared<nalvo::pty::PtyState>(), token, graph);
  if (!server) {
    std::fprintf(stderr, "bridge did not start: %s\n", server.error().c_str());
    return 1;
  }
  // The request carries the token derived for term-a, matching its from field.
  const std::string terminal_token = nalvo::derive_terminal_token(token, "term-a");
  const std::string list_line =
      nalvo::Json{{"token", terminal_token}, {"from", "term-a"}, {"verb", "list"}}.dump() + "\n";
  // The expected reply is this JSON text plus its line feed. In drive, a bridge reply of any other
  // length counts as a failure.
  const std::size_t list_reply_size =
      std::string(R"({"browsers":[],"connections":[{"id":"term-b","label":"Beta"}],"diagrams":[],"htmls":[],"notes":[],"ok":true,"self":{"id":"term-a","label":"Alpha"}})")
          .size() + 1;

  // The echo server sends back the request unchanged, so drive expects list_line.size() bytes from
  // it.
  EchoServer echo;
  double bridge_best = 0, echo_best = 0;
  // Each round drives echo and then the bridge, so both see similar machine load; each keeps its
  // best of three rates.
  for (int round = 0; round < kRounds; ++round) {
    echo_best = std::max(echo_best, drive(echo.port(), list_line, list_line.size()));
    bridge_best = std::max(bridge_best, drive((*server)->port(), list_line, list_reply_size));
  }

  // The companion: a real `nalvo list` against the same server, when it is built.
  std::filesystem::path cli = argc > 1 ? argv[1] : std::filesystem::path(argv[0]).parent_path() / "nalvo-cli";
  // The CLI gets only these variables: term-a's node id, the server's port, term-a's token and a
  // PATH. env holds pointers into env_texts.
  std::vector<std::string> env_texts = {"NALVO_NODE_ID=term-a", "NALVO_PORT=" + std::to_string((*server)->port()),
                                        "NALVO_TOKEN=" + terminal_token, "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (auto& text : env_texts) env.push_back(text.data());
  env.push_back(nullptr);
  const double true_ms = process_ms({"/bin/true"}, env.data());
  // The CLI runs only when its file exists; otherwise cli_ms is -1.
  const double cli_ms = std::filesystem::exists(cli) ? process_ms({cli.string(), "list"}, env.data()) : -1;

  std::printf("list over the bridge: %.0f requests/s (%d clients)\n", bridge_best, kClients);
  std::printf("line echo baseline:   %.0f requests/s (%d clients)\n", echo_best, kClients);
  std::printf("/bin/true process:    %.3f ms\n", true_ms);
  if (cli_ms < 0) std::printf("nalvo list process:   pending (companion not built or not answering)\n");
  else std::printf("nalvo list process:   %.3f ms (%.2fx /bin/true)\n", cli_ms, cli_ms / true_ms);
  // A ratio below 1 means the bridge answers fewer requests per second than the echo, as in 6000 /
  // 8000 = 0.75.
  std::printf("bridge/echo ratio: %.2f\n", bridge_best / echo_best);
  return 0;
}
