// What a terminal's shell does with its command and its PATH, in bash and in sh, through the real
// pseudo-terminal: the command behaves as if typed at the prompt, and the application's PATH
// survives login scripts that replace it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pty/session_commands.hpp"
#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

class TerminalShellTest : public PtyTest {
 protected:
  // Runs `body` with this process's PATH set to `path`, as if the application had been started so.
  template <class Body>
  static void with_app_path(const std::string& path, Body body) {
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", path.c_str(), 1);
    body();
    setenv("PATH", saved.c_str(), 1);
  }

  bool shell_exited(const std::string& id) {
    return poll_until([&] {
      auto lock = state.lock();
      auto status = state.sessions.at(id).child->try_wait();
      return status && status.value().has_value();
    });
  }
};

const char* const shells[] = {"/bin/bash", "/bin/sh"};

TEST_F(TerminalShellTest, CtrlCInterruptsTheStartedCommandAndLeavesTheShellAtItsPrompt) {
  for (const char* shell : shells) {
    SCOPED_TRACE(shell);
    setenv("SHELL", shell, 1);
    std::string id = std::string("t-ctrl-c") + shell;
    // The tick comes from the foreground job itself, so the interrupt lands while it runs (between
    // two jobs of the loop, a shell may miss it even when the loop was typed).
    ASSERT_TRUE(start(id, "export NALVO_KEPT=yes; while :; do sh -c 'echo tick-$((1+1)); exec sleep 5'; done"));
    ASSERT_TRUE(wait_output(id, "tick-2"));
    ASSERT_TRUE(write_pty(state, id, "\x03"));
    // Typed input runs only once the loop is over; what the command exported is still there.
    ASSERT_TRUE(write_pty(state, id, "echo after-$((2+3))-$NALVO_KEPT\r"));
    EXPECT_TRUE(wait_output(id, "after-5-yes"));
    ASSERT_TRUE(write_pty(state, id, "exit\r"));
    EXPECT_TRUE(shell_exited(id)) << "exit ends the terminal";
  }
}

TEST_F(TerminalShellTest, ToolOnTheApplicationsPathIsFoundAfterTheLoginScriptsReplacedPath) {
  auto tools = home.path() / "app-tools";
  write_script(tools / "claude", "printf 'app-claude-%s\\n' ran\n");
  // The companion folder holds no claude here, so only the application's PATH can find it.
  bridge.cli_dir = home.path() / "companion";
  std::filesystem::create_directories(*bridge.cli_dir);
  const std::string companion = bridge.cli_dir->string();
  for (const char* shell : shells) {
    SCOPED_TRACE(shell);
    setenv("SHELL", shell, 1);
    std::string found = std::string("t-path") + shell;
    std::string empty = std::string("t-empty-path") + shell;
    with_app_path(tools.string() + ":" + std::getenv("PATH"), [&] {
      ASSERT_TRUE(start(found, "printf 'PATH=[%s]\\n' \"$PATH\"; claude"));
    });
    with_app_path("", [&] { ASSERT_TRUE(start(empty, "printf 'PATH=[%s]\\n' \"$PATH\"")); });
    EXPECT_TRUE(wait_output(found, "app-claude-ran"));
    EXPECT_TRUE(wait_output(found, "PATH=[" + companion + ":" + tools.string() + ":"));
    // No empty entry, which would stand for the current folder.
    ASSERT_TRUE(wait_output(empty, "]\r\n"));
    std::string path = output_of(empty).substr(output_of(empty).find("PATH=[") + 6);
    path = path.substr(0, path.find(']'));
    EXPECT_TRUE(path.starts_with(companion + ":")) << path;
    EXPECT_EQ(path.find("::"), std::string::npos) << path;
    EXPECT_FALSE(path.ends_with(":")) << path;
  }
}

}  // namespace
}  // namespace nalvo::pty::testing
