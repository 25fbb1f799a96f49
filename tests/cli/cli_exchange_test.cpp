// The exchange never waits on a bridge past its bounds, and ends at the reply's line feed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bridge_exchange.hpp"
#include "cli/cli_fixture.hpp"
#include "cli/stalling_bridge.hpp"

namespace nalvo::testing {
namespace {

using namespace std::chrono_literals;

// The bounds are 500 ms of silence, 1500 ms for the whole reply and 1 << 20 bytes (1 MiB) of
// reply. The expected error texts below name these same numbers.
constexpr cli::ExchangeBounds kTestBounds{500ms, 1500ms, std::size_t{1} << 20};
constexpr const char* kReplyLine = "{\"ok\":true,\"sent\":1}\n";
const std::string kRequestLine = "{\"from\":\"n\",\"token\":\"t\",\"verb\":\"list\"}\n";

// A behaviour that neither reads nor writes. It is used only in the case where the bridge does not
// accept the connection.
bool hold(int) { return true; }

// Reads the request, sends one complete reply line and returns true while the connection stays
// open. The client must stop at the line feed rather than wait for the close.
bool answer_and_hold(int client) {
  return StallingBridge::read_request(client) && StallingBridge::send_text(client, kReplyLine);
}

// A space goes out every 50 ms, so no gap ever reaches the 500 ms silence bound. Only the 1500 ms
// bound on the whole reply can end the client's wait.
bool drip(int client) {
  if (!StallingBridge::read_request(client)) return false;
  const auto until = std::chrono::steady_clock::now() + StallingBridge::kSafetyHold;
  while (std::chrono::steady_clock::now() < until && StallingBridge::send_text(client, " "))
    std::this_thread::sleep_for(50ms);
  return false;
}

// Sends 64 KiB chunks without a line feed until sending fails. Sixteen chunks already make 1 MiB,
// so the size bound ends the client well before either time bound.
bool stream_without_line_feed(int client) {
  if (!StallingBridge::read_request(client)) return false;
  const std::string chunk(64 * 1024, 'x');
  while (StallingBridge::send_text(client, chunk)) {
  }
  return false;
}

TEST(CliExchange, GivesUpOnABridgeThatDoesNotFinishItsReply) {
  struct Case {
    const char* name;
    StallingBridge::Behaviour behaviour;
    bool accepting;
    std::string request;
    std::string outcome;  // the error, or "ok: " and the reply
  };
  // The silence text is shared by three cases: nothing sent after accepting, a request the bridge
  // never reads, and a connection never accepted. A write that stalls and a connect that stalls
  // count against the same 500 ms bound.
  const std::string silence = "o app ficou 500 ms sem responder";
  const Case cases[] = {
      {"accepts and sends nothing", [](int client) { return StallingBridge::read_request(client); }, true,
       kRequestLine, silence},
      {"drips a byte every 50 ms", drip, true, kRequestLine, "o app não terminou de responder em 1500 ms"},
      {"sends a whole line and never closes", answer_and_hold, true, kRequestLine,
       std::string("ok: ") + kReplyLine},
      {"never reads a large request", [](int client) { return StallingBridge::wait_for(client, 0); }, true,
       std::string(16 << 20, 'm') + "\n", silence},
      {"never accepts, its queue full", hold, false, kRequestLine, silence},
      {"streams without a line feed", stream_without_line_feed, true, kRequestLine,
       "a resposta do app passou de 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StallingBridge bridge(c.behaviour, c.accepting);
    const auto start = std::chrono::steady_clock::now();
    // The request is passed in whole, so the 16 << 20-byte case makes the client's write stall
    // once the bridge stops reading.
    cli::ExchangeOutcome outcome = cli::exchange_bridge_request(bridge.port(), c.request, kTestBounds);
    // Only a client that waits on the bridge's close gets as far as the end of the bridge's hold.
    EXPECT_LT(std::chrono::steady_clock::now() - start, StallingBridge::kSafetyHold);
    // Success and failure are folded into one string so that a single comparison covers both. A
    // success must carry the reply line with its line feed.
    EXPECT_EQ(outcome.ok ? "ok: " + outcome.reply : outcome.error, c.outcome);
  }
}

TEST(CliExchange, ReplyLineIsPrintedWithoutWaitingForTheClose) {
  StallingBridge bridge(answer_and_hold);
  const auto start = std::chrono::steady_clock::now();
  // answer_and_hold keeps the socket open after the line. Finishing well inside kSafetyHold shows
  // the companion acts on the line as soon as it arrives and prints the "sent" count of 1.
  CliRun run = run_cli({"send", "x"}, terminal_environment(bridge.port()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, StallingBridge::kSafetyHold);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "enviado para 1 terminal(is).\n");
}

TEST(CliExchange, OnlyTheFirstLineWithTextIsTheReply) {
  // Leading line feeds, carriage returns and spaces are skipped, and only the first line with text
  // is parsed, so a count of 3 wins over the 4 on the next line.
  const std::pair<std::string, std::string> cases[] = {
      {"\n\r\n  {\"ok\":true,\"sent\":2}\n", "enviado para 2 terminal(is).\n"},
      {"{\"ok\":true,\"sent\":3}\n{\"ok\":true,\"sent\":4}\n", "enviado para 3 terminal(is).\n"},
      // What follows the line is not read, so it need not be UTF-8.
      {"{\"ok\":true,\"sent\":5}\n\xff\xfe", "enviado para 5 terminal(is).\n"},
  };
  for (const auto& [reply, out] : cases) {
    SCOPED_TRACE(reply);
    Exchanged exchanged = exchange_with_cli({"send", "x"}, reply);
    EXPECT_EQ(exchanged.run.exit_code, 0);
    EXPECT_EQ(exchanged.run.out, out);
    EXPECT_EQ(exchanged.run.err, "");
  }
}

}  // namespace
}  // namespace nalvo::testing
