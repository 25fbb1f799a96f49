// The accept thread: accepts, gathers request lines from every waiting connection through one
// poller, and hands each complete line to the handler pool. No thread waits on a client.
#include "bridge/bridge_server.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <thread>
#include <unordered_map>

#include "bridge/bridge_connection.hpp"
#include "bridge/handler_pool.hpp"
#include "bridge/line_budget.hpp"
#include "bridge/line_buffer.hpp"
#include "common/log.hpp"
#include "platform/socket_listener.hpp"
#include "platform/socket_poller.hpp"
#include "platform/socket_stream.hpp"

namespace nalvo::bridge {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kMaxReadsPerWake = 16;  // bounded work per connection per wake, for fairness
// A connection that has sent this much without ending its line, or that is being drained, is bulk:
// it is read from a poller of its own, a few connections and a few reads at a time between two
// looks at the others, so streams of large lines cannot hold up a short request.
constexpr std::size_t kBulkFrom = LineBudget::short_line;
constexpr int kBulkConnectionsPerTurn = 8;
constexpr std::size_t kBulkReadsPerTurn = 4;
constexpr std::chrono::milliseconds kFirstBackoff{10};
constexpr std::chrono::milliseconds kMaxBackoff{1000};

const char* const kTooLargeText = "requisição grande demais (limite de 16 MiB por linha)";
const char* const kOverBudgetText = "requisição recusada: memória de requisições esgotada; tente novamente";

// A connection whose request line has not been completed yet.
struct WaitingConnection {
  platform::SocketFd socket;
  LineBuffer line;
  Clock::time_point deadline;
  bool draining = false;  // refused already: its input is read and dropped until it ends
  bool bulk = false;      // watched by the bulk poller
};

// A line on its way to a handler. Its charge outlives the line's own memory, which goes once the
// request is decoded: it stands for what the handling makes of the request until it is answered.
struct CompleteLine {
  CompleteLine(platform::SocketFd socket, LineBuffer line, LineBudget& budget)
      : socket(std::move(socket)), line(std::move(line)), charge(budget, this->line.held_bytes()) {}

  platform::SocketFd socket;
  LineBuffer line;
  LineBudget::Charge charge;
};

class EpollBridgeServer final : public BridgeServer {
 public:
  EpollBridgeServer(BridgeContext context, BridgeLimits limits, platform::SocketFd listener, std::uint16_t port,
                    std::unique_ptr<platform::SocketPoller> poller, std::unique_ptr<platform::SocketPoller> bulk)
      : context_(std::move(context)),
        limits_(limits),
        listener_(std::move(listener)),
        port_(port),
        poller_(std::move(poller)),
        bulk_(std::move(bulk)),
        budget_(limits.max_held_bytes),
        pool_(limits.max_handlers, limits.max_waiting) {}

  ~EpollBridgeServer() override {
    stopping_ = true;
    poller_->wake();
    if (accept_thread_.joinable()) accept_thread_.join();
  }

  std::uint16_t port() const override { return port_; }

  Status start() {
    if (Status watched = poller_->watch(listener_.get()); !watched) return watched;
    if (Status watched = poller_->watch(bulk_->fd()); !watched) return watched;
    try {
      accept_thread_ = std::thread([this] { run_accept_loop(); });
    } catch (const std::system_error& error) {
      return fail(error.code().message());
    }
    return {};
  }

 private:
  using Waiting = std::list<WaitingConnection>;
  // What one read left of a connection: more may be waiting, nothing is for now, or it is no
  // longer this loop's (answered, handed over or closed).
  enum class Step { again, idle, gone };

  void run_accept_loop() {
    while (!stopping_) {
      bool bulk_ready = false;
      for (int fd : poller_->wait(next_timeout())) {
        if (fd == listener_.get()) accept_pending();
        else if (fd == bulk_->fd()) bulk_ready = true;
        else if (auto found = by_fd_.find(fd); found != by_fd_.end()) read_from(found->second, kMaxReadsPerWake);
      }
      if (bulk_ready) read_bulk_turn();
      expire_waiting();
      resume_accepting_when_due();
    }
  }

  // One bounded turn over the bulk connections; those not reached come first at the next turn.
  void read_bulk_turn() {
    for (int fd : bulk_->wait(std::chrono::milliseconds(0), kBulkConnectionsPerTurn))
      if (auto found = by_fd_.find(fd); found != by_fd_.end()) read_from(found->second, kBulkReadsPerTurn);
  }

  platform::SocketPoller& poller_of(const WaitingConnection& connection) { return connection.bulk ? *bulk_ : *poller_; }

  void move_to_bulk_when_large(Waiting::iterator connection) {
    if (connection->bulk || (!connection->draining && connection->line.size() < kBulkFrom)) return;
    const int fd = connection->socket.get();
    if (Status watched = bulk_->watch(fd); !watched) return;
    poller_->forget(fd);
    connection->bulk = true;
  }

  // How long the poller may sleep: until the oldest deadline or the end of an accept back-off.
  std::chrono::milliseconds next_timeout() const {
    auto until = Clock::now() + std::chrono::seconds(1);
    if (!waiting_.empty()) until = std::min(until, waiting_.front().deadline);
    if (accept_paused_) until = std::min(until, accept_resume_at_);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()) + std::chrono::milliseconds(1);
    return std::max(left, std::chrono::milliseconds(0));
  }

  void accept_pending() {
    for (int i = 0; i < 64; ++i) {
      platform::AcceptOutcome outcome = platform::accept_connection(listener_);
      if (outcome.error != 0) {
        log_error("[bridge] erro de conexão: " + platform::system_error_text(outcome.error) + "\n");
        back_off_accepting();
        return;
      }
      if (!outcome.socket.valid()) return;
      accept_failures_ = 0;
      admit(std::move(outcome.socket));
    }
  }

  // Repeated accept failures (out of descriptors, say) would otherwise spin the loop.
  void back_off_accepting() {
    ++accept_failures_;
    auto delay = kFirstBackoff * (1 << std::min(accept_failures_ - 1, 7));
    accept_resume_at_ = Clock::now() + std::min<std::chrono::milliseconds>(delay, kMaxBackoff);
    accept_paused_ = true;
    poller_->pause(listener_.get());
  }

  void resume_accepting_when_due() {
    if (!accept_paused_ || Clock::now() < accept_resume_at_) return;
    accept_paused_ = false;
    poller_->resume(listener_.get());
  }

  void admit(platform::SocketFd socket) {
    if (waiting_.size() >= limits_.max_waiting) {
      log_error(std::string(kConnectionErrorFormat) + "conexões demais aguardando; a mais antiga foi fechada\n");
      drop(waiting_.begin());
    }
    const int fd = socket.get();
    if (Status watched = poller_->watch(fd); !watched) {
      log_error(std::string(kConnectionErrorFormat) + watched.error() + "\n");
      return;
    }
    waiting_.push_back({std::move(socket), LineBuffer(), Clock::now() + limits_.line_timeout, false});
    by_fd_[fd] = std::prev(waiting_.end());
    // The line often follows the connection at once: read it now and spare a trip through the poller
    // (once: a storm of new connections must not stall the loop here).
    read_from(std::prev(waiting_.end()), 1);
  }

  void drop(Waiting::iterator connection) {
    budget_.unfinished_changed(connection->line.held_bytes(), 0);
    poller_of(*connection).forget(connection->socket.get());
    by_fd_.erase(connection->socket.get());
    waiting_.erase(connection);
  }

  // Reads what has arrived, at most `max_reads` times; a line feed, the end of the stream or the
  // size bound ends the wait.
  void read_from(Waiting::iterator connection, std::size_t max_reads) {
    for (std::size_t reads = 0; reads < max_reads; ++reads) {
      switch (read_once(connection)) {
        case Step::again:
          continue;
        case Step::idle:
          move_to_bulk_when_large(connection);
          return;
        case Step::gone:
          return;
      }
    }
    move_to_bulk_when_large(connection);
  }

  Step read_once(Waiting::iterator connection) {
    if (connection->draining) {
      char sink[kReadChunk];
      auto outcome = platform::read_some(connection->socket.get(), sink, sizeof sink);
      if (outcome.status == platform::ReadStatus::data) return Step::again;
      if (outcome.status == platform::ReadStatus::would_block) return Step::idle;
      drop(connection);
      return Step::gone;
    }
    LineBuffer& line = connection->line;
    char buffer[kReadChunk];
    const std::size_t room = limits_.max_line_bytes + 1 - line.size();
    auto outcome = platform::read_some(connection->socket.get(), buffer, std::min(sizeof buffer, room));
    const std::size_t old_size = line.size();
    if (outcome.bytes > 0) {
      const std::size_t before = line.held_bytes();
      const bool kept = line.append(std::string_view(buffer, outcome.bytes));
      budget_.unfinished_changed(before, line.held_bytes());
      if (!kept) {
        log_error(std::string(kConnectionErrorFormat) + "memória esgotada ao ler a requisição\n");
        refuse(connection, kOverBudgetText);
        return Step::idle;
      }
    }
    switch (outcome.status) {
      case platform::ReadStatus::would_block:
        return Step::idle;
      case platform::ReadStatus::failed:
        log_error(std::string(kConnectionErrorFormat) + platform::system_error_text(outcome.error) + "\n");
        drop(connection);
        return Step::gone;
      case platform::ReadStatus::end:
        hand_over(connection);
        keep_within_budget();
        return Step::gone;
      case platform::ReadStatus::data:
        break;
    }
    if (const void* feed = std::memchr(line.view().data() + old_size, '\n', outcome.bytes)) {
      line.truncate(static_cast<const char*>(feed) - line.view().data());
      hand_over(connection);
      keep_within_budget();
      return Step::gone;
    }
    if (line.size() > limits_.max_line_bytes) {
      refuse(connection, kTooLargeText);
      return Step::idle;
    }
    keep_within_budget();
    return connection->draining ? Step::idle : Step::again;
  }

  // All held lines together stay within the budget: the unfinished line holding the most memory
  // is refused, as often as needed. Complete lines are never refused here (they were admitted at
  // their hand-over), so a short honest request is served however much the others hold.
  void keep_within_budget() {
    while (budget_.exceeded()) {
      auto largest = waiting_.end();
      for (auto connection = waiting_.begin(); connection != waiting_.end(); ++connection)
        if (largest == waiting_.end() || connection->line.held_bytes() > largest->line.held_bytes()) largest = connection;
      if (largest == waiting_.end() || largest->line.held_bytes() == 0) return;
      log_error(std::string(kConnectionErrorFormat) + "memória de requisições esgotada; a maior foi recusada\n");
      refuse(largest, kOverBudgetText);
    }
  }

  // Answers `error` at once and reads the rest of the connection's input away until it ends.
  void refuse(Waiting::iterator connection, const char* error) {
    budget_.unfinished_changed(connection->line.held_bytes(), 0);
    connection->line.release();
    connection->draining = true;
    refuse_request(connection->socket, error);
  }

  // A complete line goes to a handler when it fits beside the complete lines held already;
  // otherwise it is refused, and its client told to try again.
  void hand_over(Waiting::iterator connection) {
    if (!budget_.admits(connection->line.held_bytes())) {
      log_error(std::string(kConnectionErrorFormat) + "memória de requisições esgotada; uma requisição completa foi recusada\n");
      refuse(connection, kOverBudgetText);
      return;
    }
    poller_of(*connection).forget(connection->socket.get());
    platform::SocketFd socket = std::move(connection->socket);
    LineBuffer line = std::move(connection->line);
    budget_.unfinished_changed(line.held_bytes(), 0);
    by_fd_.erase(socket.get());
    waiting_.erase(connection);
    auto task = std::make_shared<CompleteLine>(std::move(socket), std::move(line), budget_);
    if (!pool_.submit([this, task] { serve_request_line(std::move(task->socket), std::move(task->line), context_); }))
      log_error(std::string(kConnectionErrorFormat) + "nenhum tratador disponível\n");
  }

  // Closes connections that did not finish their line in time (oldest first: deadlines follow accept order).
  void expire_waiting() {
    const auto now = Clock::now();
    while (!waiting_.empty() && waiting_.front().deadline <= now) {
      if (!waiting_.front().draining)
        log_error(std::string(kConnectionErrorFormat) + "tempo esgotado aguardando a requisição\n");
      drop(waiting_.begin());
    }
  }

  const BridgeContext context_;
  const BridgeLimits limits_;
  platform::SocketFd listener_;
  const std::uint16_t port_;
  std::unique_ptr<platform::SocketPoller> poller_;
  std::unique_ptr<platform::SocketPoller> bulk_;  // watched by `poller_` as one descriptor
  Waiting waiting_;
  std::unordered_map<int, Waiting::iterator> by_fd_;
  LineBudget budget_;
  int accept_failures_ = 0;
  bool accept_paused_ = false;
  Clock::time_point accept_resume_at_;
  std::atomic<bool> stopping_{false};
  HandlerPool pool_;  // after everything its tasks use, so it is joined first
  std::thread accept_thread_;
};

}  // namespace

Result<std::unique_ptr<BridgeServer>> start_bridge(EventSink& events, std::shared_ptr<pty::PtyState> ptys,
                                                   std::string token, std::shared_ptr<GraphState> graph,
                                                   BridgeLimits limits) {
  auto listener = platform::listen_loopback();
  if (!listener) return std::move(listener).take_error();
  auto port = platform::local_port(*listener);
  if (!port) return std::move(port).take_error();
  auto poller = platform::SocketPoller::create();
  if (!poller) return std::move(poller).take_error();
  auto bulk = platform::SocketPoller::create();
  if (!bulk) return std::move(bulk).take_error();
  auto server = std::make_unique<EpollBridgeServer>(BridgeContext{events, std::move(ptys), std::move(token), std::move(graph)},
                                                    limits, std::move(*listener), *port, std::move(*poller), std::move(*bulk));
  if (Status started = server->start(); !started) return std::move(started).take_error();
  return std::unique_ptr<BridgeServer>(std::move(server));
}

}  // namespace nalvo::bridge
