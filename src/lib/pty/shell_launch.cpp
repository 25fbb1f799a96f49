// The start-up each shell family reads, written in its own syntax.
#include "pty/shell_launch.hpp"

#include <filesystem>
#include <string_view>

#include "pty/shell_words.hpp"

namespace nalvo::pty {
namespace {

constexpr const char* fallback_shell = "/bin/sh";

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
  return "begin\n"
         "  set -l nalvo_path" + path_words(path, fish_quote) + "\n"
         "  for nalvo_entry in $PATH\n"
         "    if test -n \"$nalvo_entry\"; and not contains -- $nalvo_entry $nalvo_path\n"
         "      set -a nalvo_path $nalvo_entry\n"
         "    end\n"
         "  end\n"
         "  set -gx PATH $nalvo_path\n"
         "end";
}

// The user's login files as a login shell reads them, then the interactive one the shell's ENV names
// (`default_env` when unset), then ours; the shell started with none of them itself.
std::string login_then_env(const std::optional<std::string>& user_env, const std::string& default_env) {
  std::string text = user_env ? "ENV=" + shell_quote(*user_env) + "; export ENV\n" : "unset ENV\n";
  return text +
         "[ -r /etc/profile ] && . /etc/profile\n"
         "[ -r \"$HOME/.profile\" ] && . \"$HOME/.profile\"\n"
         "nalvo_env=${ENV-" + default_env + "}\n"
         "if [ -n \"$nalvo_env\" ] && [ -r \"$nalvo_env\" ]; then unset nalvo_env; . \"${ENV-" + default_env + "}\"\n"
         "else unset nalvo_env; fi\n";
}

// bash reads its login files as a login shell would: the first of .bash_profile, .bash_login and
// .profile (Debian's .profile reads .bashrc, and /etc/profile /etc/bash.bashrc).
const std::string bash_login =
    "[ -r /etc/profile ] && . /etc/profile\n"
    "if [ -r ~/.bash_profile ]; then . ~/.bash_profile\n"
    "elif [ -r ~/.bash_login ]; then . ~/.bash_login\n"
    "elif [ -r ~/.profile ]; then . ~/.profile; fi\n";

// yash reads .yash_profile itself as a login shell; ours stands in for its interactive file.
const std::string yash_rc = "if [ -r ~/.yashrc ]; then . ~/.yashrc; else . -L initialization/default; fi\n";

// The interactive file of ksh93 and mksh when ENV is unset; the others read none.
std::string default_env_of(const std::string& shell) {
  std::string name = file_name(shell);
  if (name == "ksh" || name == "ksh93") return "$HOME/.kshrc";
  if (name == "mksh") return "$HOME/.mkshrc";
  return "";
}

// bash and the POSIX shells start interactive, reading our start-up from fd 9 in place of their own
// files (only yash as a login shell, since it reads .yash_profile before it): it reads the user's
// files once each, then puts PATH right and runs the command with job control, as at the prompt
// (Ctrl+C ends it and the prompt follows).
ShellLaunch bash_or_posix_launch(const std::string& shell, ShellFamily family, const std::string& command,
                                 const std::string& path, const UserStartup& user) {
  std::string startup = "exec 9<&-\n";
  ShellLaunch launch{shell, {}, {}};
  if (family == ShellFamily::bash) {
    startup += bash_login;
    launch.args = {"--rcfile", "/dev/fd/9", "-i"};
  } else if (family == ShellFamily::yash) {
    startup += yash_rc;
    launch.args = {"--rcfile=/dev/fd/9", "-l", "-i"};
  } else {
    startup += login_then_env(user.env, default_env_of(shell));
    launch.args = {"-i"};
    launch.env.emplace_back("ENV", "/dev/fd/9");
  }
  startup += path_fix(path);
  if (!command.empty()) startup += "set -m\n" + command + "\n";
  launch.startup = std::move(startup);
  return launch;
}

// zsh reads every start-up file from $ZDOTDIR: ours hand each over to the user's, and the last one
// runs the start script that waits in NALVO_START.
ShellLaunch zsh_launch(const std::string& shell, const std::string& command, const std::string& path,
                       const UserStartup& user) {
  std::string start = "unset nalvo_start\n" + path_fix(path) + command;
  ShellLaunch launch{shell, {"-l", "-i"}, {{"ZDOTDIR", *user.zsh_own}, {"NALVO_START", start}}};
  if (user.zsh_user) launch.env.emplace_back("NALVO_ZDOTDIR", *user.zsh_user);
  return launch;
}

// A shell variable holding the start, taken out of the environment before it runs, so that what
// the command starts does not inherit it.
const std::string fish_run_start = "set -l nalvo_start $NALVO_START; set -e NALVO_START; eval $nalvo_start";
const std::string sh_run_start = "nalvo_start=$NALVO_START; unset NALVO_START; eval \"$nalvo_start\"";

ShellLaunch fish_launch(const std::string& shell, const std::string& command, const std::string& path) {
  // Each init command runs after the user's configuration; one that fish cannot parse spoils only itself.
  ShellLaunch launch{shell, {"-l", "-i"}, {}};
  if (!path.empty()) launch.args.insert(launch.args.end(), {"-C", fish_path_fix(path)});
  if (!command.empty()) {
    launch.args.insert(launch.args.end(), {"-C", fish_run_start});
    launch.env.emplace_back("NALVO_START", command);
  }
  return launch;
}

// /bin/sh runs `command` after telling the user so, then becomes `then` (a shell command line);
// Ctrl+C ends the command and hands over too, as an interactive shell would return to its prompt.
std::string command_in_sh(const std::string& shell, const std::string& command, const std::string& then) {
  std::string notice = "nalvo: o comando inicial roda em /bin/sh (" + file_name(shell) + " não é suportado)";
  return "printf '%s\\n' " + shell_quote(notice) + "\ntrap " + shell_quote(then) + " INT\n" + command + "\n" + then;
}

// csh and tcsh read their own start-up files (a -c shell reads only the .cshrc ones), then /bin/sh
// runs the command and hands over to an interactive login shell. csh closes every inherited
// descriptor, so the start waits in the environment instead.
ShellLaunch csh_launch(const std::string& shell, const std::string& command, const std::string& path,
                       const UserStartup& user) {
  std::string interactive = "exec " + shell_quote(shell) + " -l";
  if (user.csh_own) interactive = "NALVO_HOME=$HOME HOME=" + shell_quote(*user.csh_own) + " " + interactive;
  if (command.empty()) {
    if (!user.csh_own) return {shell, {"-l"}, {}};
    return {fallback_shell, {"/dev/fd/9"}, {}, false, "exec 9<&-\n" + interactive};
  }
  std::string login_files =
      "if ( -r /etc/csh.login ) source /etc/csh.login\n"
      "if ( -r ~/.login ) source ~/.login\n"
      "exec " + std::string(fallback_shell) + " -c '" + sh_run_start + "'";
  std::string in_sh = path_fix(path) + command_in_sh(shell, command, interactive);
  return {shell, {"-c", login_files}, {{"NALVO_START", in_sh}}, true};
}

// A shell whose start-up cannot be told to run anything: the command runs before it, in /bin/sh,
// and the shell starts after it with `args`.
ShellLaunch sh_first_launch(const std::string& shell, const std::string& command, const std::string& args) {
  if (command.empty()) {
    if (args.empty()) return {shell, {}, {}};
    return {shell, {args}, {}};
  }
  std::string then = "exec " + shell_quote(shell) + (args.empty() ? "" : " " + args);
  return {fallback_shell, {"/dev/fd/9"}, {}, true, "exec 9<&-\n" + command_in_sh(shell, command, then)};
}

ShellFamily family_named(const std::string& name) {
  if (name == "bash") return ShellFamily::bash;
  if (name == "yash") return ShellFamily::yash;
  if (name == "zsh") return ShellFamily::zsh;
  if (name == "fish") return ShellFamily::fish;
  if (name == "posh") return ShellFamily::login_only;
  if (name == "csh" || name == "tcsh" || name == "bsd-csh") return ShellFamily::csh;
  for (const char* posix : {"sh", "dash", "ash", "ksh", "ksh93", "mksh"})
    if (name == posix) return ShellFamily::posix;
  return ShellFamily::other;
}

}  // namespace

ShellFamily shell_family(const std::string& shell) {
  ShellFamily family = family_named(file_name(shell));
  if (family != ShellFamily::other) return family;
  // A known shell under a name of its own, such as a link to bash.
  std::error_code error;
  std::filesystem::path target = std::filesystem::canonical(shell, error);
  return error ? family : family_named(target.filename());
}

ShellLaunch shell_launch(const std::string& shell, const std::string& command, const std::string& path,
                         const UserStartup& user) {
  switch (ShellFamily family = shell_family(shell)) {
    case ShellFamily::bash:
    case ShellFamily::posix:
    case ShellFamily::yash:
      return bash_or_posix_launch(shell, family, command, path, user);
    case ShellFamily::zsh:
      if (user.zsh_own) return zsh_launch(shell, command, path, user);
      return sh_first_launch(shell, command, "");
    case ShellFamily::fish:
      return fish_launch(shell, command, path);
    case ShellFamily::csh:
      return csh_launch(shell, command, path, user);
    case ShellFamily::login_only:
      return sh_first_launch(shell, command, "-l");
    case ShellFamily::other:
      break;
  }
  return sh_first_launch(shell, command, "");
}

}  // namespace nalvo::pty
