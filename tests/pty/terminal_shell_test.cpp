// What a terminal's shell does with its command, its PATH and the user's start-up files, in every
// shell family, through the real pseudo-terminal: the command behaves as if typed at the prompt,
// the user's start-up files are read, and the application's PATH survives those that replace it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "pty/session_commands.hpp"
#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

class TerminalShellTest : public PtyTest {
 protected:
  TerminalShellTest() { unsetenv("ZDOTDIR"); }
  ~TerminalShellTest() override {
    if (saved_zdotdir_) setenv("ZDOTDIR", saved_zdotdir_->c_str(), 1);
  }

  // Runs `body` with this process's PATH set to `path`, as if the application had been started so.
  template <class Body>
  static void with_app_path(const std::string& path, Body body) {
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", path.c_str(), 1);
    body();
    setenv("PATH", saved.c_str(), 1);
  }

  pid_t shell_pid(const std::string& id) {
    auto lock = state.lock();
    return state.sessions.at(id).child->pid();
  }

  bool shell_exited(const std::string& id) {
    return poll_until([&] {
      auto lock = state.lock();
      auto status = state.sessions.at(id).child->try_wait();
      return status && status.value().has_value();
    });
  }

  // The rest of the line of the output of `id` that starts with `start`, once it is there.
  std::string line_after(const std::string& id, const std::string& start) {
    if (!wait_output(id, start)) return "";
    std::string output = output_of(id);
    std::size_t at = output.find(start) + start.size();
    poll_until([&] { return (output = output_of(id)).find('\n', at) != std::string::npos; });
    return output.substr(at, output.find_first_of("\r\n", at) - at);
  }

  // A folder for the application's PATH, with a quote and a space in its name.
  std::filesystem::path app_tools() {
    auto tools = home.path() / "app tools 'q'";
    std::filesystem::create_directories(tools);
    return tools;
  }

  // A companion folder with the probes the commands run: `nalvo-probe WORD` tells what it sees,
  // `nalvo-tick` says it runs and then sleeps.
  std::string companion_with_probes() {
    bridge.cli_dir = home.path() / "companion it's";
    write_script(*bridge.cli_dir / "nalvo-probe",
                 "printf 'probe-%s rc=[%s] path=[%s] zdotdir=[%s]\\n' \"$1\" \"$NALVO_RC\" \"$PATH\" "
                 "\"${ZDOTDIR-unset}\"\n");
    write_script(*bridge.cli_dir / "nalvo-tick", "printf 'tick-%s\\n' up\nexec sleep 30\n");
    return bridge.cli_dir->string();
  }

 private:
  std::optional<std::string> saved_zdotdir_ =
      std::getenv("ZDOTDIR") ? std::optional<std::string>(std::getenv("ZDOTDIR")) : std::nullopt;
};

// The argument lists of the processes of the terminal whose shell is `session` (its session leader).
std::vector<std::string> command_lines_of_session(pid_t session) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = nalvo::testing::read_file(entry.path() / "stat");
    // The fields after the name, which closes with the last ')': state, parent, group, session.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state_field;
    long parent = 0, group = 0, sid = 0;
    if (!(fields >> state_field >> parent >> group >> sid) || sid != session) continue;
    lines.push_back(nalvo::testing::read_file(entry.path() / "cmdline"));
  }
  return lines;
}

// The program `name` in /usr/bin or /bin, or nothing.
std::optional<std::string> installed(const std::string& name) {
  for (const char* folder : {"/usr/bin/", "/bin/"})
    if (::access((folder + name).c_str(), X_OK) == 0) return folder + name;
  return std::nullopt;
}

struct ShellCase {
  const char* name;
  bool in_ci;                 // installed on every machine the tests run on; else tried when present
  bool startup_before_command;  // its start-up files are read before the started command
  bool path_kept_at_prompt;     // the application's PATH survives start-up files that replace it
  bool command_in_sh;           // the started command runs in /bin/sh, which the terminal says
};

// Every shell reads a start-up file of the home folder that sets NALVO_RC and replaces PATH.
void write_startup_files(const std::filesystem::path& home) {
  const std::string posix = "export NALVO_RC=read\nPATH=/usr/bin:/bin\n";
  nalvo::testing::write_file(home / ".profile", posix);
  nalvo::testing::write_file(home / ".bashrc", posix);
  nalvo::testing::write_file(home / ".zshrc", posix);
  nalvo::testing::write_file(home / ".yashrc", posix);
  nalvo::testing::write_file(home / ".config/fish/config.fish", "set -gx NALVO_RC read\nset -gx PATH /usr/bin /bin\n");
  nalvo::testing::write_file(home / ".cshrc", "setenv NALVO_RC read\nset path = (/usr/bin /bin)\n");
}

TEST_F(TerminalShellTest, EveryShellRunsTheCommandAnswersTypedLinesAndKeepsItsPromptAfterCtrlC) {
  const ShellCase cases[] = {
      {"bash", true, true, true, false},  {"dash", true, true, true, false},  {"ksh", true, true, true, false},
      {"mksh", true, true, true, false},  {"yash", true, true, true, false},  {"zsh", true, true, true, false},
      {"fish", true, true, true, false},  {"csh", false, true, true, true},  {"tcsh", true, true, true, true},
      // Reads no start-up file after its login files, so the command runs before them, in /bin/sh.
      {"posh", true, false, false, true},
      // bash under a name of its own is still bash.
      {"othersh", true, true, true, false},
  };
  write_startup_files(home.path());
  std::filesystem::create_directories(home.path() / "shells");
  std::filesystem::create_symlink("/bin/bash", home.path() / "shells" / "othersh");
  const std::string companion = companion_with_probes();
  const std::string tools = app_tools().string();
  const std::string path_start = "path=[" + companion + ":" + tools + ":";

  for (const ShellCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> shell =
        c.name == std::string("othersh") ? (home.path() / "shells" / "othersh").string() : installed(c.name);
    if (!shell) {
      if (c.in_ci) ADD_FAILURE() << c.name << " is not installed";
      continue;
    }
    setenv("SHELL", shell->c_str(), 1);
    const std::string typed = std::string("t-typed-") + c.name;
    const std::string interrupted = std::string("t-ctrl-c-") + c.name;
    with_app_path(tools + ":" + std::getenv("PATH"), [&] {
      ASSERT_TRUE(start(typed, "nalvo-probe started"));
      ASSERT_TRUE(start(interrupted, "export NALVO_KEPT=yes; nalvo-tick; nalvo-probe never"));
    });

    std::string started = line_after(typed, "probe-started ");
    EXPECT_TRUE(started.starts_with(c.startup_before_command ? "rc=[read] " : "rc=[] ")) << started;
    EXPECT_NE(started.find(path_start), std::string::npos) << started;
    EXPECT_TRUE(started.ends_with("zdotdir=[unset]")) << started;
    EXPECT_EQ(output_of(typed).find("/bin/sh (" + std::string(c.name) + " não é suportado)") != std::string::npos,
              c.command_in_sh)
        << output_of(typed);
    ASSERT_TRUE(write_pty(state, typed, "echo typed-$NALVO_RC\r"));
    EXPECT_TRUE(wait_output(typed, "typed-read"));
    if (c.path_kept_at_prompt) {
      ASSERT_TRUE(write_pty(state, typed, "nalvo-probe typed\r"));
      std::string at_prompt = line_after(typed, "probe-typed ");
      EXPECT_NE(at_prompt.find(path_start), std::string::npos) << at_prompt;
      EXPECT_TRUE(at_prompt.ends_with("zdotdir=[unset]")) << at_prompt;
    }

    // The tick comes from the foreground job itself, so the interrupt lands while it runs.
    ASSERT_TRUE(wait_output(interrupted, "tick-up"));
    // Any user can read a process's arguments: the command, which may set a secret, is not in them.
    for (const std::string& line : command_lines_of_session(shell_pid(interrupted)))
      EXPECT_EQ(line.find("NALVO_KEPT"), std::string::npos) << line;
    ASSERT_TRUE(write_pty(state, interrupted, "\x03"));
    // Typed input runs only once the command line is over; what the command exported is still there.
    ASSERT_TRUE(write_pty(state, interrupted, "echo after-$NALVO_KEPT\r"));
    EXPECT_TRUE(wait_output(interrupted, "after-yes"));
    EXPECT_EQ(output_of(interrupted).find("probe-never"), std::string::npos) << "Ctrl+C ends the whole command line";
    for (const std::string& id : {typed, interrupted}) {
      ASSERT_TRUE(write_pty(state, id, "exit\r"));
      EXPECT_TRUE(shell_exited(id)) << id << ": exit ends the terminal; " << output_of(id);
    }
  }
}

// The application's own ZDOTDIR, and one that the user's .zshenv chooses, are where zsh's files come from.
TEST_F(TerminalShellTest, ZshReadsTheUsersFilesFromTheFolderZdotdirNames) {
  auto shell = installed("zsh");
  ASSERT_TRUE(shell) << "zsh is not installed";
  setenv("SHELL", shell->c_str(), 1);
  const std::string companion = companion_with_probes();
  const auto app_dotdir = home.path() / "app dotdir";
  const auto chosen = home.path() / ".config" / "zsh";
  nalvo::testing::write_file(app_dotdir / ".zshrc", "export NALVO_RC=app-dotdir\n");
  nalvo::testing::write_file(home.path() / ".zshenv", "ZDOTDIR=" + chosen.string() + "\n");
  nalvo::testing::write_file(chosen / ".zprofile", "export NALVO_PROFILE=chosen\n");
  nalvo::testing::write_file(chosen / ".zshrc", "export NALVO_RC=$NALVO_PROFILE\n");
  struct Case {
    const char* id;
    std::optional<std::string> app_zdotdir;
    std::string seen;
    std::string zdotdir;  // as the command sees it
  };
  const Case cases[] = {
      {"t-app-dotdir", app_dotdir.string(), "rc=[app-dotdir] path=[" + companion, app_dotdir.string()},
      // The user's .zshenv sets ZDOTDIR without exporting it.
      {"t-chosen-dotdir", std::nullopt, "rc=[chosen] path=[" + companion, "unset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.app_zdotdir) setenv("ZDOTDIR", c.app_zdotdir->c_str(), 1);
    else unsetenv("ZDOTDIR");
    ASSERT_TRUE(start(c.id, "nalvo-probe started"));
    std::string started = line_after(c.id, "probe-started ");
    EXPECT_TRUE(started.starts_with(c.seen)) << started;
    // What a zsh started inside the terminal inherits is what the user's own start-up left.
    EXPECT_TRUE(started.ends_with("zdotdir=[" + c.zdotdir + "]")) << started;
  }
  unsetenv("ZDOTDIR");
}

// Debian's default start-up files (.profile reads .bashrc), and ENV exported from .profile for the
// POSIX shells: a terminal reads each file once, as a terminal emulator's login shell does.
TEST_F(TerminalShellTest, EachStartUpFileRunsOncePerTerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> read;  // the files, in the order they ran
  };
  const Case cases[] = {
      {"bash", {".bashrc", ".profile"}},
      {"dash", {".profile", ".shrc"}},
      {"ksh", {".profile", ".shrc"}},
      {"mksh", {".profile", ".shrc"}},
      {"yash", {".yash_profile", ".yashrc"}},
      {"zsh", {".zshenv", ".zprofile", ".zshrc", ".zlogin"}},
  };
  const auto runs = home.path() / "runs";
  auto counted = [&](const std::string& name, const std::string& text) {
    nalvo::testing::write_file(home.path() / name, text + "\necho " + name + " >> \"$HOME/runs\"\n");
  };
  counted(".profile", nalvo::testing::read_file("/etc/skel/.profile") + "\nENV=$HOME/.shrc; export ENV");
  counted(".bashrc", nalvo::testing::read_file("/etc/skel/.bashrc"));
  for (const char* name : {".shrc", ".yash_profile", ".yashrc", ".zshenv", ".zprofile", ".zshrc", ".zlogin"})
    counted(name, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shell = installed(c.name);
    ASSERT_TRUE(shell) << c.name << " is not installed";
    setenv("SHELL", shell->c_str(), 1);
    std::filesystem::remove(runs);
    const std::string id = std::string("t-once-") + c.name;
    ASSERT_TRUE(start(id, "printf 'started-%s\\n' up"));
    ASSERT_TRUE(wait_output(id, "started-up"));
    // Every file runs before the command, so the list is whole once the command has printed.
    std::string expected;
    for (const std::string& name : c.read) expected += name + "\n";
    EXPECT_EQ(nalvo::testing::read_file(runs), expected);
  }
}

// The start-up folders of zsh and csh are gone once the shell has read them, and so are those that
// an ended process left.
TEST_F(TerminalShellTest, StartUpFolderIsRemovedOnceRead) {
  write_startup_files(home.path());
  const auto temporary = home.path() / "tmp";
  std::filesystem::create_directories(temporary);
  std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", temporary.c_str(), 1);
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  for (const char* kind : {"zsh", "csh"}) {
    SCOPED_TRACE(kind);
    auto shell = installed(kind);
    ASSERT_TRUE(shell) << kind << " is not installed";
    setenv("SHELL", shell->c_str(), 1);
    const std::string prefix = std::string("nalvo-") + kind + "-";
    nalvo::testing::write_file(temporary / (prefix + std::to_string(ended) + "-AbCdEf") / ".login", "");
    std::filesystem::create_directories(temporary / (prefix + "unrelated"));

    const std::string id = std::string("t-folder-") + kind;
    ASSERT_TRUE(start(id));
    ASSERT_TRUE(write_pty(state, id, "echo typed-$NALVO_RC\r"));
    EXPECT_TRUE(wait_output(id, "typed-read"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temporary))
      if (entry.path().filename().string().starts_with(prefix)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{prefix + "unrelated"});
  }
  if (saved.empty()) unsetenv("TMPDIR");
  else setenv("TMPDIR", saved.c_str(), 1);
}

TEST_F(TerminalShellTest, ToolOnTheApplicationsPathIsFoundAfterTheLoginScriptsReplacedPath) {
  auto tools = app_tools();
  write_script(tools / "claude", "printf 'app-claude-%s\\n' ran\n");
  // The companion folder holds no claude here, so only the application's PATH can find it.
  bridge.cli_dir = home.path() / "companion";
  std::filesystem::create_directories(*bridge.cli_dir);
  const std::string companion = bridge.cli_dir->string();
  for (const char* shell : {"/bin/bash", "/bin/sh"}) {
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
