// How a terminal's shell is started: it reads the user's start-up files, puts the terminal's PATH
// back in front after them, runs the started command as if typed at its prompt, and stays.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nalvo::pty {

// How each shell is told to run more once its start-up files are read, by the program's file name:
// bash takes --rcfile, the POSIX shells read $ENV, zsh reads its files from $ZDOTDIR, fish takes
// --init-command, csh and tcsh take none of these; any other shell is started as it is.
enum class ShellFamily { bash, posix, zsh, fish, csh, other };
ShellFamily shell_family(const std::string& shell);

struct ShellLaunch {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // over the terminal's environment
  // The started command runs in /bin/sh, not in the shell: the terminal says so before it runs.
  bool command_in_sh = false;
};

// zsh's start-up files are read through `own`, a folder whose files read the user's from `user`
// (the ZDOTDIR the application was started with; the home folder when absent). Without `own`,
// zsh is started as a shell that cannot be driven.
struct ZshFolders {
  std::optional<std::string> own;
  std::optional<std::string> user;
};

// The program, its arguments and variables for `shell` with `command` (empty: none) and the
// terminal's `path` (empty: PATH is left alone).
// - bash, the POSIX shells, zsh and fish: an interactive login shell which, after its own start-up
//   files, puts `path` back in front of PATH (they may replace it; what they add stays, after it)
//   and runs `command` as if typed: Ctrl+C interrupts it and leaves the prompt, and what it sets
//   (exported variables, the folder) stays for the commands typed after it.
// - csh and tcsh: their start-up files are read, then `command`, written in POSIX syntax as every
//   started command is, runs in /bin/sh with `path` in front; Ctrl+C or its end hands over to the
//   interactive login shell, whose start-up files have the last word on PATH.
// - any other shell: `command` runs first in /bin/sh, then the shell starts.
ShellLaunch shell_launch(const std::string& shell, const std::string& command, const std::string& path,
                         const ZshFolders& zsh);

}  // namespace nalvo::pty
