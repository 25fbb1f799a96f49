// The start-up each shell family reads, written in its own syntax.
#include "pty/shell_launch.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace nalvo::pty {
namespace {

constexpr const char* fallback_shell = "/bin/sh";

// One argument of POSIX shell syntax that means exactly `text`.
std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// One fish word that means exactly `text`: inside fish's single quotes only \ and ' are special.
std::string fish_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

std::string file_name(const std::string& shell) { return std::filesystem::path(shell).filename(); }

// Puts `path` in front of PATH after the shell's start-up files, keeping what they added after it.
std::string path_fix(const std::string& path) {
  if (path.empty()) return "";
  return "nalvo_path=" + shell_quote(path) +
         "\n"
         "nalvo_rest=$PATH:\n"
         "while [ -n \"$nalvo_rest\" ]; do\n"
         "  nalvo_entry=${nalvo_rest%%:*}\n"
         "  nalvo_rest=${nalvo_rest#*:}\n"
         "  case \":$nalvo_path:\" in\n"
         "    *\":$nalvo_entry:\"*) ;;\n"
         "    *) [ -n \"$nalvo_entry\" ] && nalvo_path=$nalvo_path:$nalvo_entry ;;\n"
         "  esac\n"
         "done\n"
         "PATH=$nalvo_path; export PATH\n"
         "unset nalvo_path nalvo_rest nalvo_entry\n";
}

// The same in fish, whose PATH is a list.
std::string fish_path_fix(const std::string& path) {
  std::string entries;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = std::min(path.find(':', start), path.size());
    entries += " " + fish_quote(std::string_view(path).substr(start, end - start));
    start = end + 1;
  }
  return "begin\n"
         "  set -l nalvo_path" + entries + "\n"
         "  for nalvo_entry in $PATH\n"
         "    if test -n \"$nalvo_entry\"; and not contains -- $nalvo_entry $nalvo_path\n"
         "      set -a nalvo_path $nalvo_entry\n"
         "    end\n"
         "  end\n"
         "  set -gx PATH $nalvo_path\n"
         "end";
}

bool has_line(std::string_view text, std::string_view line) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    if (text.substr(start, end - start) == line) return true;
    start = end + 1;
  }
  return false;
}

// The end line of a here-document holding `body`: one that no line of it equals.
std::string end_line_for(const std::string& body) {
  std::string end = "NALVO_START";
  while (has_line(body, end)) end += "_";
  return end;
}

// bash and the POSIX shells: a login shell hands over to an interactive one that reads, from fd 9,
// the user's interactive start-up files and then ours.
ShellLaunch bash_or_posix_launch(const std::string& shell, ShellFamily family, const std::string& command,
                                 const std::string& path) {
  std::string startup = "exec 9<&-\n";
  std::string handover;
  if (family == ShellFamily::bash) {
    // --rcfile stands in for these two, so they are read as an interactive bash would.
    startup += "[ -f /etc/bash.bashrc ] && . /etc/bash.bashrc\n[ -f \"$HOME/.bashrc\" ] && . \"$HOME/.bashrc\"\n";
    handover = "exec " + shell_quote(shell) + " --rcfile /dev/fd/9 -i";
  } else {
    // $ENV names this file for the new shell; the user's own ENV file is read from it in its place.
    startup +=
        "if [ \"${NALVO_ENV+set}\" = set ]; then ENV=$NALVO_ENV; unset NALVO_ENV; [ -r \"$ENV\" ] && . \"$ENV\"; "
        "else unset ENV; fi\n";
    handover = "if [ \"${ENV+set}\" = set ]; then NALVO_ENV=$ENV; export NALVO_ENV; fi\n"
               "ENV=/dev/fd/9; export ENV\nexec " + shell_quote(shell) + " -i";
  }
  startup += path_fix(path);
  // With job control, as at the prompt; Ctrl+C ends the start-up file and the prompt follows.
  if (!command.empty()) startup += "set -m\n" + command + "\n";
  std::string end = end_line_for(startup);
  return {shell, {"-l", "-i", "-c", "exec 9<<'" + end + "'\n" + startup + end + "\n" + handover}, {}};
}

// zsh reads every start-up file from $ZDOTDIR: ours hand each over to the user's, and the last one
// runs the start script that waits in NALVO_START.
ShellLaunch zsh_launch(const std::string& shell, const std::string& command, const std::string& path,
                       const ZshFolders& zsh) {
  std::string start = "unset nalvo_start\n" + path_fix(path) + command;
  ShellLaunch launch{shell, {"-l", "-i"}, {{"ZDOTDIR", *zsh.own}, {"NALVO_START", start}}};
  if (zsh.user) launch.env.emplace_back("NALVO_ZDOTDIR", *zsh.user);
  return launch;
}

ShellLaunch fish_launch(const std::string& shell, const std::string& command, const std::string& path) {
  // Each init command runs after the user's configuration; one that fish cannot parse spoils only itself.
  ShellLaunch launch{shell, {"-l", "-i"}, {}};
  if (!path.empty()) launch.args.insert(launch.args.end(), {"-C", fish_path_fix(path)});
  if (!command.empty()) launch.args.insert(launch.args.end(), {"-C", command});
  return launch;
}

// /bin/sh runs `command` after telling the user so, then becomes `then` (a shell command line);
// Ctrl+C ends the command and hands over too, as an interactive shell would return to its prompt.
std::string command_in_sh(const std::string& shell, const std::string& command, const std::string& then) {
  std::string notice = "nalvo: o comando inicial roda em /bin/sh (" + file_name(shell) + " não é suportado)";
  return "printf '%s\\n' " + shell_quote(notice) + "\ntrap " + shell_quote(then) + " INT\n" + command + "\n" + then;
}

// csh and tcsh read their own start-up files (a -c shell reads only the .cshrc ones), then /bin/sh
// runs the command and hands over to an interactive login shell.
ShellLaunch csh_launch(const std::string& shell, const std::string& command, const std::string& path) {
  if (command.empty()) return {shell, {"-l"}, {}};
  std::string login_files =
      "if ( -r /etc/csh.login ) source /etc/csh.login\n"
      "if ( -r ~/.login ) source ~/.login\n"
      "exec " + std::string(fallback_shell) + " -c $argv[1]:q";
  std::string in_sh = path_fix(path) + command_in_sh(shell, command, "exec " + shell_quote(shell) + " -l");
  return {shell, {"-c", login_files, in_sh}, {}, true};
}

// A shell whose start-up cannot be told to run anything: the command runs before it, in /bin/sh.
ShellLaunch other_launch(const std::string& shell, const std::string& command) {
  if (command.empty()) return {shell, {}, {}};
  return {fallback_shell, {"-c", command_in_sh(shell, command, "exec " + shell_quote(shell))}, {}, true};
}

}  // namespace

ShellFamily shell_family(const std::string& shell) {
  std::string name = file_name(shell);
  if (name == "bash") return ShellFamily::bash;
  if (name == "zsh") return ShellFamily::zsh;
  if (name == "fish") return ShellFamily::fish;
  if (name == "csh" || name == "tcsh" || name == "bsd-csh") return ShellFamily::csh;
  for (const char* posix : {"sh", "dash", "ash", "ksh", "mksh", "yash", "posh"})
    if (name == posix) return ShellFamily::posix;
  return ShellFamily::other;
}

ShellLaunch shell_launch(const std::string& shell, const std::string& command, const std::string& path,
                         const ZshFolders& zsh) {
  switch (ShellFamily family = shell_family(shell)) {
    case ShellFamily::bash:
    case ShellFamily::posix:
      return bash_or_posix_launch(shell, family, command, path);
    case ShellFamily::zsh:
      if (zsh.own) return zsh_launch(shell, command, path, zsh);
      return other_launch(shell, command);
    case ShellFamily::fish:
      return fish_launch(shell, command, path);
    case ShellFamily::csh:
      return csh_launch(shell, command, path);
    case ShellFamily::other:
      break;
  }
  return other_launch(shell, command);
}

}  // namespace nalvo::pty
