// Two real terminals with the installed companion on their PATH talk through the real bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "bridge/bridge_server.hpp"
#include "bridge/graph_state.hpp"
#include "common/bridge_state.hpp"
#include "common/bridge_token.hpp"
#include "install/install_cli.hpp"
#include "pty/ensure_pty.hpp"
#include "pty/pty_state.hpp"
#include "pty/session_commands.hpp"
#include "support/recording_sink.hpp"
#include "support/stop_terminals.hpp"
#include "support/temp_home.hpp"

namespace nalvo {
namespace {

using namespace std::chrono_literals;

// Concatenates the data of every "pty-output" event whose payload id matches, in recorded order,
// so text split across chunks can still be found; an id with no output gives an empty string.
std::string output_of(const std::vector<testing::RecordedEvent>& events, const std::string& id) {
  std::string text;
  for (const auto& event : events)
    if (event.name == "pty-output" && event.payload["id"] == id) text += event.payload["data"].get<std::string>();
  return text;
}

// Each test gets its own temporary home, a bridge with a fresh token, a two-node graph and two
// live terminals, built in SetUp in the order the later steps need.
class AgentsTalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Forces the terminals' shell to /bin/sh so the typed lines behave the same whatever the login
    // shell is.
    setenv("SHELL", "/bin/sh", 1);
    // Installs the companion found beside NALVO_CLI_PATH into the temporary home; the folder it
    // returns is kept in bridge.cli_dir for the terminals started below.
    auto cli_dir = install::install_cli_from(std::filesystem::path(NALVO_CLI_PATH).parent_path());
    ASSERT_TRUE(cli_dir) << cli_dir.error();
    bridge.cli_dir = *cli_dir;
    bridge.token = make_bridge_token();
    // The token and port are stored in `bridge` before ensure_pty receives it, so both terminals
    // start with a running bridge's details.
    auto server = bridge::start_bridge(sink, ptys, bridge.token, graph);
    ASSERT_TRUE(server) << server.error();
    bridge.port = (*server)->port();
    this->server = std::move(server).value();
    // Links term-a and term-b both ways, names them Alfa and Beta, marks both as terminals and
    // puts them in workspace ws-e2e; the names used by list and send come from here.
    ASSERT_TRUE(bridge::sync_graph(*graph, {{{"term-a", {"term-b"}}, {"term-b", {"term-a"}}},
                                            {{"term-a", "Alfa"}, {"term-b", "Beta"}},
                                            {{"term-a", "terminal"}, {"term-b", "terminal"}},
                                            "ws-e2e"}));
    // term-a is a plain shell; term-b stands in for an agent, a program of its own in the foreground
    // that answers the request it reads.
    const std::string agent =
        "sh -c 'echo agent-ready; while read -r line; do case \"$line\" in *\"revise o plano\"*) "
        "nalvo reply \"plano revisado\";; esac; done'";
    // term-a gets std::nullopt as its command and runs the shell; term-b runs the scripted reader.
    for (auto [id, command] : {std::pair<const char*, std::optional<std::string>>{"term-a", std::nullopt},
                               {"term-b", agent}}) {
      auto started = pty::ensure_pty(sink, *ptys, bridge, {id, "ws-e2e", std::nullopt, command, std::nullopt});
      ASSERT_TRUE(started) << started.error();
    }
    // Waiting for agent-ready makes sure term-b's read loop is running before any request is
    // written to it.
    ASSERT_TRUE(wait_output("term-b", "agent-ready"));
  }

  // The output pumps emit to `sink`: they end before it does.
  void TearDown() override { testing::stop_terminals(*ptys); }

  // The newline makes the shell or the script read the line as complete input.
  void type(const std::string& id, const std::string& line) {
    ASSERT_TRUE(pty::write_pty(*ptys, id, line + "\n"));
  }

  ::testing::AssertionResult wait_output(const std::string& id, const std::string& needle) {
    // Waits up to 20 seconds; on timeout the failure message carries the terminal's whole output
    // so far.
    if (sink.wait_for([&](const auto& events) { return output_of(events, id).find(needle) != std::string::npos; },
                       20s))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no '" << needle << "' in " << id << ": " << output_of(sink.events(), id);
  }

  testing::TempHome home;
  testing::RecordingSink sink;
  std::shared_ptr<pty::PtyState> ptys = std::make_shared<pty::PtyState>();
  std::shared_ptr<bridge::GraphState> graph = std::make_shared<bridge::GraphState>();
  BridgeState bridge;
  // Declared last, so it is destroyed before the graph, ptys and sink it was handed.
  std::unique_ptr<bridge::BridgeServer> server;
};

TEST_F(AgentsTalkTest, ListSendAndReplyTravelBetweenTerminals) {
  // List must show the linked neighbour under its graph name Beta.
  type("term-a", "nalvo list");
  EXPECT_TRUE(wait_output("term-a", "Beta"));

  type("term-a", "nalvo send Beta 'revise o plano'");
  // The request reaches term-b with a header naming the sender Alfa; the script matches the text
  // and replies.
  EXPECT_TRUE(wait_output("term-b", "[nalvo] Request from \"Alfa\""));
  EXPECT_TRUE(wait_output("term-b", "revise o plano"));

  // On failure, term-b's output shows whether the request arrived and the reply was lost.
  EXPECT_TRUE(wait_output("term-a", "plano revisado")) << output_of(sink.events(), "term-b");

  // The send and the reply each light their edge on the page.
  EXPECT_TRUE(sink.wait_for(
      [](const auto& events) {
        // At least two nalvo-activity events: one for the send, one for the reply.
        return std::count_if(events.begin(), events.end(), [](const auto& e) { return e.name == "nalvo-activity"; }) >= 2;
      },
      20s));
}

TEST_F(AgentsTalkTest, AnAgentCannotSpeakAsAnother) {
  // term-a's own token, presented as term-b: the bridge refuses it.
  type("term-a", "NALVO_NODE_ID=term-b nalvo send Alfa 'falso'; echo fim-$?");
  // Alfa is term-a itself, so an accepted send would put a request header in term-a's output;
  // instead the send fails and echo prints exit status 1.
  EXPECT_TRUE(wait_output("term-a", "token inválido"));
  EXPECT_TRUE(wait_output("term-a", "fim-1"));
  EXPECT_EQ(output_of(sink.events(), "term-a").find("[nalvo] Request from"), std::string::npos);
}

}  // namespace
}  // namespace nalvo
