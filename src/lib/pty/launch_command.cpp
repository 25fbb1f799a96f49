// The command line of a new terminal.
#include "pty/launch_command.hpp"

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

std::vector<std::string> shell_arguments(const std::string& shell, const std::string& command,
                                         const std::optional<std::string>& cli_dir) {
  if (command.empty() && !cli_dir) return {"-l", "-i"};
  std::string script;
  if (cli_dir) script += "PATH=" + shell_quote(*cli_dir) + ":\"$PATH\"; export PATH\n";
  // A line break, not ";", so a command ending in "&" or a comment still leaves the shell running.
  if (!command.empty()) script += command + "\n";
  script += "exec " + shell_quote(shell) + (cli_dir ? " -i" : " -l -i");
  return {"-l", "-i", "-c", script};
}

}  // namespace nalvo::pty
