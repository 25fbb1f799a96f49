// The bridge server over real loopback sockets: framing, bounds and clients that misbehave.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "bridge/bridge_server.hpp"
#include "bridge_fixture.hpp"
#include "platform/socket_stream.hpp"
#include "support/resident_memory.hpp"

namespace nalvo::bridge::testing {
namespace {

using namespace std::chrono_literals;
using platform::SocketFd;

constexpr auto kWait = 10s;

const std::string kOverBudgetReply =
    R"j({"error":"requisição recusada: memória de requisições esgotada; tente novamente","ok":false})j"
    "\n";

class ServerTest : public BridgeFixture, public ::testing::Test {
 protected:
  void start(BridgeLimits limits = {}) {
    auto started = start_bridge(sink, ptys, kBridgeToken, graph, limits);
    ASSERT_TRUE(started) << started.error();
    server = std::move(*started);
  }

  SocketFd connect() {
    auto socket = platform::connect_loopback(server->port());
    if (!socket) ADD_FAILURE() << socket.error();
    return std::move(*socket);
  }

  // Sends `bytes`, optionally ends the sending side, and reads everything until the server closes.
  std::string exchange(const std::string& bytes, bool half_close = true) {
    SocketFd socket = connect();
    EXPECT_TRUE(platform::send_all(socket.get(), bytes, kWait));
    if (half_close) platform::shutdown_sending(socket.get());
    auto reply = platform::read_to_end(socket.get(), kWait);
    EXPECT_TRUE(reply) << reply.error();
    return reply ? *reply : std::string();
  }

  std::unique_ptr<BridgeServer> server;

  // Sends `line` from `count` clients at once; answers how many were delivered (to no terminal), the
  // others having been refused for the budget.
  int send_at_once(const std::string& line, int count) {
    std::vector<std::future<std::string>> replies;
    for (int i = 0; i < count; ++i)
      replies.push_back(std::async(std::launch::async, [&] { return exchange(line, false); }));
    int sent = 0;
    for (auto& reply : replies) {
      const std::string text = reply.get();
      if (text == "{\"ok\":true,\"sent\":0}\n") ++sent;
      else EXPECT_EQ(text, kOverBudgetReply);
    }
    return sent;
  }
};

const std::string kListReply =
    R"({"browsers":[],"connections":[{"id":"term-b","label":"B"}],"diagrams":[],"htmls":[],"notes":[],"ok":true,"self":{"id":"term-a","label":"A"}})"
    "\n";

TEST_F(ServerTest, FramingOfOneRequestLine) {
  sync({{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "B"}}, Json::object());
  start();
  ASSERT_NE(server->port(), 0);
  const std::string line = request_line("term-a", "list");
  struct Case {
    const char* what;
    std::string sent;
    bool half_close;
  };
  const Case cases[] = {
      {"line feed, connection left open", line + "\n", false},
      {"no line feed, then half-close", line, true},
      {"blanks and a carriage return around the line", " \t" + line + " \r\n", false},
      {"two lines: only the first is answered", line + "\n" + request_line("term-b", "list") + "\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(exchange(c.sent, c.half_close), kListReply) << c.what;
}

// The server reads a new connection once before watching it: what comes later must still be seen.
TEST_F(ServerTest, ALineThatComesAfterTheConnectionIsAnswered) {
  sync({{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "B"}}, Json::object());
  start();
  const std::string line = request_line("term-a", "list") + "\n";
  for (std::size_t first_part : {std::size_t{0}, std::size_t{10}}) {
    SocketFd socket = connect();
    ASSERT_TRUE(platform::send_all(socket.get(), line.substr(0, first_part), kWait));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(platform::send_all(socket.get(), line.substr(first_part), kWait));
    auto reply = platform::read_to_end(socket.get(), kWait);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, kListReply) << first_part << " bytes at first";
  }
}

TEST_F(ServerTest, EmptyAndBrokenLines) {
  start();
  EXPECT_EQ(exchange(""), std::string(R"({"error":"json inválido: EOF while parsing a value at line 1 column 0","ok":false})") + "\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(exchange("{\"token\":\"\xff\xfe\"}\n"), "");
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("[bridge] erro ao tratar conexão: stream did not contain valid UTF-8\n"), std::string::npos)
      << logged;
}

TEST_F(ServerTest, IdleClientsDoNotHoldUpOthers) {
  sync({{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "B"}}, Json::object());
  start();
  std::vector<SocketFd> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(connect());
    if (i % 2 == 0) {
      ASSERT_TRUE(platform::send_all(idle.back().get(), "{\"token\":", kWait));
    }
  }
  std::vector<std::thread> clients;
  std::vector<std::string> replies(8);
  for (size_t i = 0; i < replies.size(); ++i)
    clients.emplace_back([&, i] { replies[i] = exchange(request_line("term-a", "list") + "\n", false); });
  for (auto& client : clients) client.join();
  for (const std::string& reply : replies) EXPECT_EQ(reply, kListReply);
}

// Holds the graph's lock on a thread of its own until released, so that every verb waits for it.
class GraphHeld {
 public:
  explicit GraphHeld(GraphState& graph) {
    holder_ = std::thread([this, &graph] {
      graph.with_lock([this](GraphFields&) {
        locked_.set_value();
        release_.get_future().wait();
      });
    });
    locked_.get_future().wait();
  }
  ~GraphHeld() { release(); }

  void release() {
    if (!holder_.joinable()) return;
    release_.set_value();
    holder_.join();
  }

 private:
  std::promise<void> locked_, release_;
  std::thread holder_;
};

TEST_F(ServerTest, ABlockedRequestDoesNotHoldUpTheNextOne) {
  start();
  GraphHeld held(*graph);
  SocketFd blocked = connect();
  ASSERT_TRUE(platform::send_all(blocked.get(), request_line("term-a", "list") + "\n", kWait));
  // Answered while the first request still waits for the graph.
  EXPECT_EQ(exchange("nope\n", false).rfind("{\"error\":\"json inválido: ", 0), 0u);
  held.release();
  auto reply = platform::read_to_end(blocked.get(), kWait);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->rfind("{\"browsers\":[]", 0), 0u) << *reply;
}

// Complete lines waiting for their handlers count against the budget too: while handling is
// blocked, lines past it are refused at once and told why.
TEST_F(ServerTest, CompleteLinesPastTheBudgetAreRefused) {
  sync({{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "B"}}, Json::object());
  struct Case {
    const char* what;
    std::size_t padding;
    std::size_t budget;
  };
  const Case cases[] = {
      {"short lines, each arriving in one read", 12 * 1024, 64 * 1024},
      {"long lines, arriving in many reads", 200 * 1024, 1024 * 1024},
  };
  constexpr std::size_t kLines = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BridgeLimits limits;
    limits.max_held_bytes = c.budget;
    start(limits);
    GraphHeld held(*graph);
    const std::string padded = request_line("term-a", "list", {{"pad", std::string(c.padding, 'p')}}) + "\n";
    ::testing::internal::CaptureStderr();
    std::vector<std::future<std::string>> replies;
    for (std::size_t i = 0; i < kLines; ++i)
      replies.push_back(std::async(std::launch::async, [&] { return exchange(padded, false); }));
    // Those that found room wait for the graph; every other one is answered meanwhile.
    const std::size_t at_most_admitted = c.budget / c.padding;
    const auto answered = [&] {
      return static_cast<std::size_t>(std::count_if(replies.begin(), replies.end(), [](const auto& reply) {
        return reply.wait_for(0s) == std::future_status::ready;
      }));
    };
    for (int i = 0; i < 1000 && answered() < kLines - at_most_admitted; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GE(answered(), kLines - at_most_admitted) << "refusals did not come while the graph was held";
    held.release();
    std::size_t listed = 0, refused = 0;
    for (auto& reply : replies) {
      const std::string text = reply.get();
      if (text == kListReply) {
        ++listed;
      } else {
        ++refused;
        EXPECT_EQ(text, kOverBudgetReply);
      }
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_LE(listed, at_most_admitted);
    EXPECT_GT(listed, 0u);
    EXPECT_EQ(listed + refused, kLines);
    EXPECT_NE(logged.find("[bridge] erro ao tratar conexão: memória de requisições esgotada; "), std::string::npos) << logged;
  }
}

TEST_F(ServerTest, ASlowClientIsClosedAfterTheLineTimeout) {
  BridgeLimits limits;
  limits.line_timeout = 200ms;
  start(limits);
  SocketFd slow = connect();
  ASSERT_TRUE(platform::send_all(slow.get(), "{\"tok", kWait));
  auto reply = platform::read_to_end(slow.get(), kWait);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "");
}

TEST_F(ServerTest, BeyondTheWaitingBoundTheOldestIsClosed) {
  BridgeLimits limits;
  limits.max_waiting = 4;
  start(limits);
  std::vector<SocketFd> waiting;
  for (int i = 0; i < 4; ++i) waiting.push_back(connect());
  // Each later arrival pushes the oldest out; the fifth makes room by closing the first.
  std::string fresh = exchange(request_line("term-a", "list") + "\n", false);
  EXPECT_EQ(fresh.rfind("{\"browsers\":[]", 0), 0u) << fresh;
  auto first = platform::read_to_end(waiting.front().get(), kWait);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, "");
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(ServerTest, AnOversizedLineIsRefusedWithoutBufferingIt) {
  start();
  const long before = peak_rss_kib();
  SocketFd socket = connect();
  // 64 MiB with no line feed, streamed from one small chunk.
  std::thread writer([&] {
    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 1024; ++i)
      if (!platform::send_all(socket.get(), chunk, kWait)) break;
    platform::shutdown_sending(socket.get());
  });
  auto reply = platform::read_to_end(socket.get(), kWait);
  writer.join();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, std::string(R"j({"error":"requisição grande demais (limite de 16 MiB por linha)","ok":false})j") + "\n");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The server keeps at most one bounded buffer, never the whole stream (sanitizers keep more).
  EXPECT_LT(peak_rss_kib() - before, 40 * 1024);
#else
  (void)before;
#endif

  // A line of exactly the bound is still read and answered (here: as bad JSON).
  std::string at_bound(16 * 1024 * 1024, ' ');
  at_bound.back() = 'x';
  std::string answered = exchange(at_bound + "\n", false);
  EXPECT_EQ(answered.rfind("{\"error\":\"json inválido: ", 0), 0u) << answered.substr(0, 200);
}

// Resident growth above `start_kib` once it has fallen to `bound_kib` or below, or after 10 s.
long settled_growth_kib(long start_kib, long bound_kib) {
  long growth = nalvo::testing::resident_kib() - start_kib;
  for (int i = 0; i < 100 && growth > bound_kib; ++i) {
    std::this_thread::sleep_for(100ms);
    growth = nalvo::testing::resident_kib() - start_kib;
  }
  return growth;
}

TEST_F(ServerTest, UnfinishedLinesShareOneMemoryBudgetAndHonestRequestsGoOn) {
  sync({{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "B"}}, Json::object());
  start();
  const long start_kib = nalvo::testing::resident_kib();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  constexpr int kRounds = 3;  // memory kept by one storm would add up over the next ones
#else
  constexpr int kRounds = 1;
#endif
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    nalvo::testing::ResidentPeak peak(std::chrono::milliseconds(5));
    std::atomic<bool> storming{true};

    // 64 clients each send 16 MiB - 1 bytes without a line feed, then wait for an answer.
    constexpr int kClients = 64;
    const std::string chunk(64 * 1024, 'x');
    std::atomic<int> refused{0}, otherwise_answered{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&] {
        SocketFd socket = connect();
        std::size_t left = 16 * 1024 * 1024 - 1;
        while (left > 0) {
          const std::size_t size = std::min(left, chunk.size());
          if (!platform::send_all(socket.get(), std::string_view(chunk).substr(0, size), kWait)) break;
          left -= size;
        }
        // Those not refused still wait for their line feed (or, on a slow machine, were closed
        // at the line timeout): they get no reply.
        auto reply = platform::read_to_end(socket.get(), 1s);
        if (reply && *reply == kOverBudgetReply) ++refused;
        else if (reply && !reply->empty()) ++otherwise_answered;
      });
    }
    // Meanwhile an honest client keeps listing.
    int answered = 0;
    std::thread honest([&] {
      while (storming) {
        EXPECT_EQ(exchange(request_line("term-a", "list") + "\n", false), kListReply);
        ++answered;
      }
    });
    ::testing::internal::CaptureStderr();
    for (auto& client : clients) client.join();
    ::testing::internal::GetCapturedStderr();
    storming = false;
    honest.join();
    [[maybe_unused]] const long peak_kib = peak.stop() + (peak.start_kib() - start_kib);

    EXPECT_GT(refused, 0);
    EXPECT_EQ(otherwise_answered, 0);
    EXPECT_GT(answered, 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The 64 MiB budget plus one line at its peak; afterwards the memory goes back to the system.
    EXPECT_LT(peak_kib, (64 + 16) * 1024) << "peak grew by " << peak_kib / 1024 << " MiB";
    const long after_kib = settled_growth_kib(start_kib, 8 * 1024);
    EXPECT_LT(after_kib, 8 * 1024) << "still " << after_kib / 1024 << " MiB more after the storm";
#endif
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Handling a large request copies it on the heap (the decoded message, the text to type), on many
// handler threads. The heap keeps some of that for reuse (its thresholds are left as they are, for the
// web engine's sake), but a storm of them leaves no more behind than the one before it did.
TEST_F(ServerTest, LargeRequestsLeaveNoMoreMemoryBehindRoundAfterRound) {
  sync({{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "B"}}, Json::object());  // B has no terminal
  start();
  constexpr int kRequests = 12;
  constexpr long kRequestKib = 4 * 1024;
  const std::string line = request_line("term-a", "send", {{"message", std::string(kRequestKib * 1024, 'm')}}) + "\n";
  const long start_kib = nalvo::testing::resident_kib();
  ::testing::internal::CaptureStderr();
  long settled_kib = 0;
  for (int round = 1; round <= 5; ++round) {
    EXPECT_GT(send_at_once(line, kRequests), 0) << "round " << round;
    // The heap raises what it keeps only once it has seen large blocks freed, so from the second round on.
    const long bound_kib = round > 2 ? settled_kib + 8 * 1024 : 2 * kRequests * kRequestKib;
    const long after_kib = settled_growth_kib(start_kib, bound_kib);
    EXPECT_LT(after_kib, bound_kib) << "round " << round << ": " << after_kib / 1024 << " MiB more";
    if (round == 2) settled_kib = after_kib;
  }
  ::testing::internal::GetCapturedStderr();
}

// Complete lines are charged for the copies their handling makes, so that many at once stay within
// the budget in resident memory too; and lines just under 1 MiB, whose copies the heap would keep
// once such blocks have been freed, leave nothing held afterwards.
TEST_F(ServerTest, CompleteLinesStayWithinTheBudgetInResidentMemoryAndLeaveNothingHeld) {
  sync({{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "B"}}, Json::object());  // B has no terminal
  BridgeLimits limits;
  limits.max_held_bytes = 16 * 1024 * 1024;
  start(limits);
  constexpr int kRequests = 48;
  constexpr long kMarginKib = 16 * 1024;
  constexpr long kHeldKib = 12 * 1024;  // the handler threads' stacks and what the heap keeps in small blocks
  const std::string line = request_line("term-a", "send", {{"message", std::string(1024 * 1024 - 300, 'm')}}) + "\n";
  const long start_kib = nalvo::testing::resident_kib();
  ::testing::internal::CaptureStderr();
  for (int round = 1; round <= 3; ++round) {
    nalvo::testing::ResidentPeak peak(std::chrono::milliseconds(1));
    EXPECT_GT(send_at_once(line, kRequests), 0) << "round " << round;
    const long peak_kib = peak.stop() + (peak.start_kib() - start_kib);
    EXPECT_LT(peak_kib, static_cast<long>(limits.max_held_bytes / 1024) + kMarginKib)
        << "round " << round << ": peak " << peak_kib / 1024 << " MiB more";
    const long after_kib = settled_growth_kib(start_kib, kHeldKib);
    EXPECT_LT(after_kib, kHeldKib) << "round " << round << ": " << after_kib / 1024 << " MiB more after it";
  }
  ::testing::internal::GetCapturedStderr();
}
#endif

TEST_F(ServerTest, StoppingJoinsWithClientsStillWaiting) {
  start();
  SocketFd idle = connect();
  server.reset();
  // Closed or reset, depending on whether it was accepted yet; never left hanging.
  auto reply = platform::read_to_end(idle.get(), kWait);
  if (reply) EXPECT_EQ(*reply, "");
  else EXPECT_NE(reply.error(), platform::system_error_text(ETIMEDOUT));
}

}  // namespace
}  // namespace nalvo::bridge::testing
