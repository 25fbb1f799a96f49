// Terminal commands through the dispatcher, one after another as the command thread hands them
// over: each takes effect in its terminal's arrival order while that terminal's agent launch waits
// for its turn, and a terminal that does not read never holds up the commands after it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "core/dispatcher.hpp"
#include "pty/pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

struct Answer {
  bool resolved = false;
  Json value;
};

class TerminalCommandsOrderTest : public PtyTest {
 protected:
  TerminalCommandsOrderTest() {
    states.manage(std::shared_ptr<PtyState>(&state, [](PtyState*) {}));
    states.manage(std::make_shared<BridgeState>(bridge));
    // A claude-like agent that records its process, reports the terminal's size and never reads.
    write_script(*bridge.cli_dir / "claude",
                 "echo $$ >> \"$HOME/agent-$NALVO_NODE_ID\"\n"
                 "printf 'agent-%s\\n' up\n"
                 "while :; do printf 'size=%s\\n' \"$(stty size)\"; sleep 0.2; done\n");
  }

  // Hands one call to the dispatcher, as the command thread does; the answer may come later.
  std::shared_future<Answer> dispatch(const std::string& name, Json args) {
    auto answered = std::make_shared<std::promise<Answer>>();
    std::shared_future<Answer> answer = answered->get_future().share();
    CommandAnswer channel([answered](bool resolved, const Json& value) { answered->set_value({resolved, value}); });
    EXPECT_TRUE(dispatch_command(CommandCall{name, std::move(args), channel}, sink, states)) << name;
    return answer;
  }

  // The running processes started in the terminal `id`, found by the id in their environment.
  static std::vector<int> processes_of(const std::string& id) {
    std::vector<int> pids;
    const std::string wanted = "NALVO_NODE_ID=" + id;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream environ(entry.path() / "environ", std::ios::binary);
      for (std::string variable; std::getline(environ, variable, '\0');)
        if (variable == wanted) pids.push_back(std::stoi(name));
    }
    return pids;
  }

  std::vector<int> agents_of(const std::string& id) {
    std::ifstream file(home.path() / ("agent-" + id));
    std::vector<int> pids;
    for (int pid; file >> pid;) pids.push_back(pid);
    return pids;
  }

  static Json ensure_args(const std::string& id, const std::string& workspace = "ws-order") {
    return {{"id", id}, {"workspaceId", workspace}, {"command", "claude"}};
  }

  StateRegistry states;
};

TEST_F(TerminalCommandsOrderTest, CommandsArrivingWhileTheLaunchWaitsForItsTurnApplyAfterIt) {
  struct Case {
    const char* name;
    const char* command;
    Json args;  // "id" is added
    Json answer;
    bool agent_stays;
    const char* shown;  // what the terminal shows once the command applied
  };
  const Case cases[] = {
      {"close", "close_pty", Json::object(), nullptr, false, ""},
      {"close workspace", "close_workspace_ptys", {{"workspaceId", "ws-order"}}, 1, false, ""},
      {"write", "write_pty", {{"data", "typed-ahead\r"}}, nullptr, true, "typed-ahead"},
      {"resize", "resize_pty", {{"rows", 33}, {"cols", 101}}, nullptr, true, "size=33 101"},
      {"second ensure", "ensure_pty", {{"workspaceId", "ws-order"}, {"command", "claude"}}, true, true, "agent-up"},
  };
  // Takes the launch slot, so the first case waits for its turn too.
  ASSERT_TRUE(dispatch("ensure_pty", ensure_args("t-first", "ws-other")).get().resolved);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string id = "t-order-" + std::to_string(n++);
    Json args = c.args;
    args["id"] = id;
    auto launched = dispatch("ensure_pty", ensure_args(id));
    auto followed = dispatch(c.command, args);
    // Had the launch held the delivering thread, the command would only come after it.
    ASSERT_TRUE(processes_of(id).empty()) << "ensure_pty held the command thread through its launch slot";

    Answer launch = launched.get();
    ASSERT_TRUE(launch.resolved) << launch.value;
    EXPECT_EQ(launch.value["reattached"], false);
    Answer follow = followed.get();
    EXPECT_TRUE(follow.resolved) << follow.value;
    if (c.answer.is_boolean()) EXPECT_EQ(follow.value["reattached"], c.answer) << follow.value;
    else EXPECT_EQ(follow.value, c.answer);

    if (c.agent_stays) {
      EXPECT_TRUE(wait_output(id, "agent-up"));
      EXPECT_TRUE(wait_output(id, c.shown));
      EXPECT_TRUE(has_session(id));
      EXPECT_EQ(agents_of(id).size(), 1u) << "one launch, one agent";
    } else {
      EXPECT_FALSE(has_session(id));
      // Closed right after its launch: nothing it started is left running without its node.
      EXPECT_TRUE(poll_until([&] { return processes_of(id).empty(); }));
    }
  }
}

TEST_F(TerminalCommandsOrderTest, AWriteThatWaitsOnATerminalThatDoesNotReadHoldsUpNoOtherCommand) {
  auto gate = home.path() / "gate";
  ASSERT_TRUE(start_gated("t-stuck", gate));
  ASSERT_TRUE(start_echo("t-echo"));

  auto stuck = dispatch("write_pty", {{"id", "t-stuck"}, {"data", std::string(64 * 1024, 'p')}});
  auto typed = dispatch("write_pty", {{"id", "t-echo"}, {"data", "ping"}});
  EXPECT_TRUE(typed.get().resolved);
  ASSERT_TRUE(wait_output("t-echo", "ping"));
  // Only now does the stuck program start reading: the first write was still waiting for it.
  nalvo::testing::write_file(gate, "");
  Answer written = stuck.get();
  EXPECT_TRUE(written.resolved) << written.value;
}

}  // namespace
}  // namespace nalvo::pty::testing
