// ensure_pty: new sessions, their environment and folder, re-attachment and replacement.
#include "pty/ensure_pty.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <thread>

#include "common/bridge_token.hpp"
#include "pty/session_commands.hpp"
#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

using EnsurePtyTest = PtyTest;

// The state letter of /proc/<pid>/stat ('Z' for a zombie), or nothing once the process is gone.
std::optional<char> process_state(int pid) {
  // Opening fails once the process has been reaped and its /proc entry is gone, so getline fails
  // and the result is nullopt, which is how the callers tell "gone" from "zombie".
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name sits in parentheses and may itself hold ')' or spaces, so the last ')' is
  // taken; the state letter is two characters on, past one space: for "123 (sh) Z 1 …" the ')' is
  // at 7 and the letter at 9, 'Z'.
  auto name_end = line.rfind(')');
  // A line that ends at or just after the ')' has no state letter to read, so it counts as no
  // process.
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return std::nullopt;
  return line[name_end + 2];
}

TEST_F(EnsurePtyTest, NewSessionRunsItsCommandAndStreamsOutputEvents) {
  auto result = start("t-new", "printf 'hello-%s\\n' world");
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(result->reattached);
  EXPECT_EQ(result->scrollback, "");
  // A fresh session serializes with reattached false and an empty scrollback, in that key order.
  EXPECT_EQ(serialize_ensure_pty_result(*result).dump(), R"({"reattached":false,"scrollback":""})");
  ASSERT_TRUE(wait_output("t-new", "hello-world\r\n"));
  // Every output event must carry exactly the id and the data, with id as the first key and the
  // data as a string.
  for (const auto& event : sink.events_named("pty-output")) {
    ASSERT_EQ(event.payload.size(), 2u);
    EXPECT_EQ(event.payload.begin().key(), "id");
    EXPECT_EQ(event.payload["id"], "t-new");
    EXPECT_TRUE(event.payload["data"].is_string());
  }
}

TEST_F(EnsurePtyTest, ChildSeesTheBridgeEnvironmentWithItsOwnToken) {
  // These debugging variables are set in the test's own environment only around the start; the
  // expected "Q=[]" shows the child does not inherit them.
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--remote-debugging-port=9333", 1);
  setenv("QTWEBENGINE_REMOTE_DEBUGGING", "9333", 1);
  auto result = start("t-env",
                      "printf 'N=%s P=%s T=%s\\n' \"$NALVO_NODE_ID\" \"$NALVO_PORT\" \"$NALVO_TOKEN\"; "
                      "printf 'FIRST=%s\\n' \"${PATH%%:*}\"; "
                      "printf 'Q=[%s%s]\\n' \"$QTWEBENGINE_CHROMIUM_FLAGS\" \"$QTWEBENGINE_REMOTE_DEBUGGING\"; "
                      "printf 'TERM=%s COLORTERM=%s\\n' \"$TERM\" \"$COLORTERM\"; "
                      "printf 'done-%s\\n' $((6*7))");
  // Cleared right after the start so no later test sees them; the child already has its
  // environment by then.
  unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(wait_output("t-env", "done-42"));
  // The child's token is derived from the bridge token and the terminal id, so it must differ from
  // the bridge's own token.
  std::string token = derive_terminal_token(bridge.token, "t-env");
  ASSERT_NE(token, bridge.token);
  std::string output = output_of("t-env");
  EXPECT_NE(output.find("N=t-env P=4567 T=" + token + "\r\n"), std::string::npos) << output;
  // "${PATH%%:*}" keeps only the first PATH entry, which must be the companion folder.
  EXPECT_NE(output.find("FIRST=" + bridge.cli_dir->string() + "\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Q=[]"), std::string::npos) << output;
  EXPECT_NE(output.find("TERM=xterm-256color COLORTERM=truecolor\r\n"), std::string::npos) << output;
}

// With the bridge down the child still gets NALVO_PORT, as 0, and with no companion folder nothing
// named cli-bin reaches its output.
TEST_F(EnsurePtyTest, BridgeDownGivesPortZeroAndNoCompanionLeavesPathAlone) {
  bridge.port = 0;
  bridge.cli_dir.reset();
  ASSERT_TRUE(start("t-down", "printf 'P=%s\\n' \"$NALVO_PORT\"; printf 'claude=%s\\n' \"$(command -v claude)\""));
  // "claude=" is printed after the port line, so once it shows, both lines are in.
  ASSERT_TRUE(wait_output("t-down", "claude="));
  EXPECT_TRUE(wait_output("t-down", "P=0\r\n"));
  EXPECT_EQ(output_of("t-down").find("cli-bin"), std::string::npos);
}

// A folder name with a space checks that the path reaches the shell whole.
TEST_F(EnsurePtyTest, WorkingFolderIsTheGivenOneAndAMissingOneFailsTheStart) {
  auto folder = home.path() / "project dir";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(start("t-cwd", "printf 'at=%s\\n' \"$PWD\"", std::nullopt, std::nullopt, folder.string()));
  EXPECT_TRUE(wait_output("t-cwd", "at=" + folder.string() + "\r\n"));

  auto missing = start("t-nocwd", "true", std::nullopt, std::nullopt, (home.path() / "nowhere").string());
  ASSERT_FALSE(missing);
  // A start that fails leaves no session behind under that id.
  EXPECT_TRUE(missing.error().starts_with("Falha ao iniciar o shell: ")) << missing.error();
  EXPECT_FALSE(has_session("t-nocwd"));
}

// "stty size" prints rows then columns.
TEST_F(EnsurePtyTest, NewSessionStartsAt24By80AndBlankCommandGivesAPlainShell) {
  ASSERT_TRUE(start("t-size", "stty size"));
  EXPECT_TRUE(wait_output("t-size", "24 80\r\n"));
  // A command of blanks only still makes a session, a plain shell.
  ASSERT_TRUE(start("t-blank", "   "));
  auto lock = state.lock();
  EXPECT_EQ(state.sessions.count("t-blank"), 1u);
}

// Starting a live id again reattaches: the new command is not run, the scrollback comes back and
// the workspace is replaced.
TEST_F(EnsurePtyTest, LiveSessionIsReattachedWithItsScrollbackAndNewWorkspace) {
  ASSERT_TRUE(start("t-re", "printf 'first-%s\\n' one", "ws-a"));
  ASSERT_TRUE(wait_output("t-re", "first-one"));
  auto again = start("t-re", "printf 'second-%s\\n' two", "ws-b");
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->reattached);
  EXPECT_NE(again->scrollback.find("first-one\r\n"), std::string::npos) << again->scrollback;
  {
    auto lock = state.lock();
    EXPECT_EQ(state.sessions.at("t-re").workspace_id, "ws-b");
  }
  // Reattaching without a workspace clears the one held before.
  auto without = start("t-re");
  ASSERT_TRUE(without);
  EXPECT_TRUE(without->reattached);
  auto lock = state.lock();
  EXPECT_EQ(state.sessions.at("t-re").workspace_id, std::nullopt);
  EXPECT_EQ(output_of("t-re").find("second-two"), std::string::npos);
}

TEST_F(EnsurePtyTest, ExitedProcessIsReplacedByAFreshSession) {
  ASSERT_TRUE(start("t-dead", "printf 'old-%s\\n' life; exit 3"));
  ASSERT_TRUE(wait_output("t-dead", "old-life"));
  bool exited = poll_until([&] {
    auto lock = state.lock();
    // Both the call and the status it holds must be present: a status only once the child has
    // exited.
    auto status = state.sessions.at("t-dead").child->try_wait();
    return status && status.value().has_value();
  });
  ASSERT_TRUE(exited);
  // The exited session is replaced, not reattached: fresh start, empty scrollback, and the old
  // output gone from the new scrollback.
  auto fresh = start("t-dead", "printf 'new-%s\\n' life");
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_FALSE(fresh->reattached);
  EXPECT_EQ(fresh->scrollback, "");
  EXPECT_TRUE(wait_output("t-dead", "new-life"));
  auto lock = state.lock();
  EXPECT_EQ(state.sessions.at("t-dead").scrollback->bytes().find("old-life"), std::string::npos);
}

// Two ways the shell ends, typed exit and SIGKILL; in each the process must be reaped while the
// session entry stays until the next start replaces it.
TEST_F(EnsurePtyTest, ShellThatEndsIsReapedAndItsSessionStaysUntilReplaced) {
  struct Case {
    const char* id;
    std::function<void(int pid)> end;
  };
  const Case cases[] = {
      {"t-exit-typed", [&](int) { ASSERT_TRUE(write_pty(state, "t-exit-typed", "exit\r")); }},
      {"t-killed", [](int pid) { ::kill(pid, SIGKILL); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(start(c.id, "printf 'up-%s\\n' yes"));
    ASSERT_TRUE(wait_output(c.id, "up-yes"));
    int pid;
    {
      auto lock = state.lock();
      // The pid is copied out under the lock so the lock is released before the case ends the
      // shell.
      pid = state.sessions.at(c.id).child->pid();
    }
    c.end(pid);
    // Nobody asks after the shell, yet it does not stay behind as a zombie.
    EXPECT_TRUE(poll_until([pid] { return !process_state(pid); })) << "state " << process_state(pid).value_or('?');
    EXPECT_TRUE(has_session(c.id));
    auto fresh = start(c.id);
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_FALSE(fresh->reattached) << "the ended shell's status was kept for the exit test";
  }
}

// A fake `claude` first on PATH prints the arguments it was started with.
TEST_F(EnsurePtyTest, ClaudeLikeCommandsResumeOrCreateTheAgentSession) {
  // A session file one folder down under projects makes S-old resumable; S-new has none, so it is
  // created.
  nalvo::testing::write_file(home.path() / ".claude" / "projects" / "-work-app" / "S-old.jsonl", "{}\n");
  struct Case {
    const char* command;
    std::optional<std::string> session_id;
    const char* printed;
  };
  // A leading blank or a longer word is not claude-like, so the command runs unchanged; "claudex"
  // reaches a separate fake printing "X[]".
  const Case cases[] = {
      {"claude", "S-old", "ARGS[--resume S-old]"},
      {"claude --model x", "S-new", "ARGS[--session-id S-new --model x]"},
      {"claude --model x", std::nullopt, "ARGS[--model x]"},
      {" claude", "S-old", "ARGS[]"},
      {"claudex", "S-old", "X[]"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own terminal id so no start reattaches to an earlier case.
    std::string id = "t-claude-" + std::to_string(n++);
    ASSERT_TRUE(start(id, c.command, std::nullopt, c.session_id)) << c.command;
    EXPECT_TRUE(wait_output(id, c.printed)) << c.command;
  }
}

// Start times are what the fake claude prints: nanoseconds since the epoch.
long long printed_start(const std::string& output) {
  auto at = output.find("T=");
  // stoll reads the digits after "T=" and stops at the line's end; a missing mark gives 0, which
  // fails the check below.
  return at == std::string::npos ? 0 : std::stoll(output.substr(at + 2));
}

// Two claude-like launches race on threads while a plain one starts 100 ms later: the claude pair
// must be spaced apart, the plain one must not wait.
TEST_F(EnsurePtyTest, ClaudeLikeLaunchesAreSpacedAndPlainOnesAreNot) {
  std::thread first([&] { (void)start("t-space-1", "claude"); });
  std::thread second([&] { (void)start("t-space-2", "claude --model m"); });
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(start("t-plain", "printf 'T=%s\\n' \"$(date +%s%N)\""));
  first.join();
  second.join();
  for (const char* id : {"t-space-1", "t-space-2", "t-plain"}) ASSERT_TRUE(wait_output(id, "\r\n"));
  ASSERT_TRUE(wait_output("t-space-1", "ARGS["));
  ASSERT_TRUE(wait_output("t-space-2", "ARGS["));
  long long one = printed_start(output_of("t-space-1"));
  long long two = printed_start(output_of("t-space-2"));
  long long plain = printed_start(output_of("t-plain"));
  ASSERT_TRUE(one && two && plain);
  // Allow for the shells' own start-up time on either side of the 1.5 s gap: two start-ups (the
  // login shell, then the interactive one that runs the command) on a busy machine.
  EXPECT_GE(std::llabs(two - one), 1'000'000'000LL);
  // Starting before the later claude launch shows the plain launch did not queue behind the
  // spacing.
  EXPECT_LT(plain, std::max(one, two)) << "the plain launch waited for the claude spacing";
}

}  // namespace
}  // namespace nalvo::pty::testing
