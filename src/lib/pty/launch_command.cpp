// The command line of a new terminal.
#include "pty/launch_command.hpp"

#include <algorithm>

namespace nalvo::pty {
namespace {

constexpr std::string_view blanks = " \t\n\r\f\v";

// One argument of POSIX shell syntax that means exactly `text`.
std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// Puts `path` in front of PATH after the shell's start-up files, keeping what they added after it.
std::string path_fix(const std::string& path) {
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

bool holds_session_file(const std::filesystem::directory_entry& entry, const std::string& file_name) {
  std::error_code error;
  if (!entry.is_directory(error)) return false;
  return std::filesystem::is_regular_file(entry.path() / file_name, error);
}

}  // namespace

bool is_claude_like(std::string_view command) {
  return command == "claude" || command.starts_with("claude ");
}

ClaudeSessionMode choose_claude_session_mode(const std::optional<std::filesystem::path>& home,
                                             std::string_view session_id) {
  if (!home) return ClaudeSessionMode::create;
  std::error_code error;
  std::filesystem::directory_iterator entries(*home / ".claude" / "projects", error);
  if (error) return ClaudeSessionMode::create;
  const std::string file_name = std::string(session_id) + ".jsonl";
  for (auto at = entries; at != std::filesystem::directory_iterator(); at.increment(error)) {
    if (error) break;
    if (holds_session_file(*at, file_name)) return ClaudeSessionMode::resume;
  }
  return ClaudeSessionMode::create;
}

std::string rewrite_claude_command(std::string_view command, std::string_view session_id, ClaudeSessionMode mode) {
  std::string option = mode == ClaudeSessionMode::resume ? "--resume " : "--session-id ";
  return "claude " + option + std::string(session_id) + std::string(command.substr(6));
}

std::string trim_blanks(std::string_view text) {
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string terminal_path(const std::optional<std::string>& cli_dir, std::string_view app_path) {
  std::vector<std::string_view> entries;
  if (cli_dir && !cli_dir->empty()) entries.push_back(*cli_dir);
  for (std::size_t start = 0; start <= app_path.size();) {
    std::size_t end = std::min(app_path.find(':', start), app_path.size());
    std::string_view entry = app_path.substr(start, end - start);
    if (!entry.empty() && std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
    start = end + 1;
  }
  std::string path;
  for (std::string_view entry : entries) path += (path.empty() ? "" : ":") + std::string(entry);
  return path;
}

ShellFamily shell_family(const std::string& shell) {
  std::string name = std::filesystem::path(shell).filename();
  if (name == "bash") return ShellFamily::bash;
  for (const char* posix : {"sh", "dash", "ash", "ksh", "mksh", "yash", "posh"})
    if (name == posix) return ShellFamily::posix;
  return ShellFamily::other;
}

std::vector<std::string> shell_arguments(const std::string& shell, const std::string& command, const std::string& path) {
  std::string setup = path.empty() ? "" : path_fix(path);
  if (shell_family(shell) == ShellFamily::other) {
    // A line break, not ";", so a command ending in "&" or a comment still leaves the shell running.
    return {"-l", "-i", "-c", setup + (command.empty() ? "" : command + "\n") + "exec " + shell_quote(shell) + " -i"};
  }
  std::string startup = "exec 9<&-\n";
  std::string handover;
  if (shell_family(shell) == ShellFamily::bash) {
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
  startup += setup;
  // With job control, as at the prompt; Ctrl+C ends the start-up file and the prompt follows.
  if (!command.empty()) startup += "set -m\n" + command + "\n";
  std::string end = end_line_for(startup);
  return {"-l", "-i", "-c", "exec 9<<'" + end + "'\n" + startup + end + "\n" + handover};
}

}  // namespace nalvo::pty
