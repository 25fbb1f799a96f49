// write_pty, resize_pty, close_pty and close_workspace_ptys on real shells.
#include "pty/session_commands.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

using SessionCommandsTest = PtyTest;

// The three commands that name one terminal share this exact not-found text, so a change to its
// wording must be made in all of them.
TEST_F(SessionCommandsTest, UnknownTerminalGetsTheNotFoundText) {
  const std::string expected = "Terminal 'ghost' não encontrado";
  EXPECT_EQ(write_pty(state, "ghost", "x").error(), expected);
  EXPECT_EQ(resize_pty(state, "ghost", 10, 10).error(), expected);
  EXPECT_EQ(close_pty(state, "ghost").error(), expected);
}

TEST_F(SessionCommandsTest, WriteDeliversBytesAsTypedAndCtrlCInterruptsASleep) {
  ASSERT_TRUE(start("t-write"));
  // An empty write is a success, not an error.
  EXPECT_TRUE(write_pty(state, "t-write", ""));
  // The marker comes from the foreground job itself, so the interrupt cannot arrive before it runs.
  ASSERT_TRUE(write_pty(state, "t-write", "sh -c 'echo start-$((1+1)); exec sleep 30'\r"));
  ASSERT_TRUE(wait_output("t-write", "start-2"));
  // Byte 0x03 is Ctrl-C; the terminal turns it into an interrupt for the foreground sleep.
  ASSERT_TRUE(write_pty(state, "t-write", "\x03"));
  ASSERT_TRUE(write_pty(state, "t-write", "echo after-$((3+4))\r"));
  // Without the interrupt the sleep would hold the shell far beyond this wait.
  EXPECT_TRUE(wait_output("t-write", "after-7", 10s));
}

// `stty size` prints rows before columns, so 33 rows and 101 columns read "33 101".
TEST_F(SessionCommandsTest, ResizeChangesWhatTheTerminalReports) {
  ASSERT_TRUE(start("t-resize"));
  ASSERT_TRUE(resize_pty(state, "t-resize", 33, 101));
  ASSERT_TRUE(write_pty(state, "t-resize", "stty size\r"));
  EXPECT_TRUE(wait_output("t-resize", "33 101\r\n"));
}

TEST_F(SessionCommandsTest, CloseReleasesTheSessionAndTheShellEnds) {
  ASSERT_TRUE(start("t-close", "printf 'up-%s\\n' yes"));
  ASSERT_TRUE(wait_output("t-close", "up-yes"));
  int pid;
  {
    // The session table is read under its lock, and the pid is copied out because close_pty
    // removes the entry it came from.
    auto lock = state.lock();
    pid = state.sessions.at("t-close").child->pid();
  }
  ASSERT_TRUE(close_pty(state, "t-close"));
  EXPECT_FALSE(has_session("t-close"));
  // A second close finds nothing and gets the not-found text.
  EXPECT_EQ(close_pty(state, "t-close").error(), "Terminal 't-close' não encontrado");
  // The hang-up ends the shell, and the background reaper collects it.
  EXPECT_TRUE(poll_until([pid] { return ::kill(pid, 0) != 0; }));
}

// A terminal belongs to the workspace it was last started from; a workspace with no sessions gives
// a count of 0, not an error.
TEST_F(SessionCommandsTest, CloseWorkspaceClosesOnlyThatWorkspacesSessions) {
  ASSERT_TRUE(start("t-a1", std::nullopt, "ws-a"));
  ASSERT_TRUE(start("t-a2", std::nullopt, "ws-b"));
  ASSERT_TRUE(start("t-b", std::nullopt, "ws-b"));
  ASSERT_TRUE(start("t-none"));
  // Re-attached from another workspace: it now belongs to ws-a.
  ASSERT_TRUE(start("t-a2", std::nullopt, "ws-a"));

  EXPECT_EQ(close_workspace_ptys(state, "ws-z").value(), 0u);
  // Two: t-a1 and the re-attached t-a2; t-none has no workspace and stays.
  EXPECT_EQ(close_workspace_ptys(state, "ws-a").value(), 2u);
  EXPECT_FALSE(has_session("t-a1"));
  EXPECT_FALSE(has_session("t-a2"));
  EXPECT_TRUE(has_session("t-b"));
  EXPECT_TRUE(has_session("t-none"));
  EXPECT_EQ(close_workspace_ptys(state, "ws-a").value(), 0u);
}

// With the program in raw mode and only sleeping, 1 MiB cannot all be taken in, so the write waits
// out its bound and then fails with the write-error prefix.
TEST_F(SessionCommandsTest, WriteToAProgramThatDoesNotReadFailsAfterTheBoundedWait) {
  ASSERT_TRUE(start("t-stuck", "stty raw -echo; printf 'raw-%s\\n' $((1+1)); sleep 60"));
  ASSERT_TRUE(wait_output("t-stuck", "raw-2"));
  auto written = write_pty(state, "t-stuck", std::string(1 << 20, 'x'));
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Erro ao escrever no PTY: ")) << written.error();
}

TEST_F(SessionCommandsTest, ClosingATerminalEndsTheWriteThatWaitsOnIt) {
  ASSERT_TRUE(start("t-stuck", "stty raw -echo; printf 'raw-%s\\n' $((1+1)); sleep 60"));
  ASSERT_TRUE(wait_output("t-stuck", "raw-2"));
  auto written = std::make_shared<std::promise<Status>>();
  // The callback form returns at once; the promise is shared so the callback keeps it alive until
  // it is answered.
  write_pty(state, "t-stuck", std::string(1 << 20, 'x'), [written](Status status) { written->set_value(std::move(status)); });
  // Closing while the write still waits answers it with the closed text instead of leaving it
  // until the bound runs out.
  ASSERT_TRUE(close_pty(state, "t-stuck"));
  Status outcome = written->get_future().get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "Erro ao escrever no PTY: the terminal was closed");
}

TEST_F(SessionCommandsTest, BrokenTableIsReportedByEveryCommand) {
  ASSERT_TRUE(start("t-broken"));
  // An exception thrown while the lock is held leaves the table broken; from then on every
  // command, start included, answers with broken_table_text.
  try {
    auto lock = state.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(write_pty(state, "t-broken", "x").error(), broken_table_text);
  EXPECT_EQ(resize_pty(state, "t-broken", 5, 5).error(), broken_table_text);
  EXPECT_EQ(close_pty(state, "t-broken").error(), broken_table_text);
  EXPECT_EQ(close_workspace_ptys(state, "ws").error(), broken_table_text);
  EXPECT_EQ(start("t-broken").error(), broken_table_text);
}

}  // namespace
}  // namespace nalvo::pty::testing
