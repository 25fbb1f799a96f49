// How a terminal's shell is started: it reads the user's start-up files, puts the terminal's PATH
// back in front after them, runs the started command as if typed at its prompt, and stays.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nalvo::pty {

// How each shell is told to run more once its start-up files are read, by the program's file name
// (or, for a name it does not know, the name of the program it links to): bash takes --rcfile, yash
// --rcfile=, the other POSIX shells read $ENV, zsh reads its files from $ZDOTDIR, fish takes
// --init-command; csh and tcsh take none of these, posh reads only its login files, and any other
// shell is started as it is.
enum class ShellFamily { bash, posix, yash, zsh, fish, csh, login_only, other };
ShellFamily shell_family(const std::string& shell);

struct ShellLaunch {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // over the terminal's environment
  // The started command runs in /bin/sh, not in the shell: the terminal says so before it runs.
  bool command_in_sh = false;
  // Read by the shell from /dev/fd/9, so the command never shows in a process's arguments.
  std::optional<std::string> startup{};
};

// Where the user's start-up comes from, as the application was started.
struct UserStartup {
  // zsh's files are read through `zsh_own`, a folder whose files read the user's from `zsh_user`
  // (the application's ZDOTDIR; the home folder when absent). Without it zsh cannot be driven.
  std::optional<std::string> zsh_own{};
  std::optional<std::string> zsh_user{};
  std::optional<std::string> env{};  // the application's ENV, the POSIX shells' interactive file
  // The home of the interactive csh while it starts, whose files put PATH right after the user's.
  std::optional<std::string> csh_own{};
};

// The program, its arguments and variables for `shell` with `command` (empty: none) and the
// terminal's `path` (empty: PATH is left alone). Each start-up file is read once, as a login shell
// reads them; the command's text goes only where other users cannot read it.
// - bash, the POSIX shells, zsh and fish: an interactive shell which, after the user's login and
//   interactive start-up files, puts `path` back in front of PATH (they may replace it; what they
//   add stays, after it) and runs `command` as if typed: Ctrl+C interrupts it and leaves the
//   prompt, and what it sets (exported variables, the folder) stays for the commands typed after it.
// - csh and tcsh: their start-up files are read, then `command`, written in POSIX syntax as every
//   started command is, runs in /bin/sh with `path` in front; Ctrl+C or its end hands over to the
//   interactive login shell, which puts `path` back in front after its start-up files (without
//   `csh_own`, they have the last word on PATH).
// - posh and any other shell: `command` runs first in /bin/sh, then the shell starts.
ShellLaunch shell_launch(const std::string& shell, const std::string& command, const std::string& path,
                         const UserStartup& user);

}  // namespace nalvo::pty
