// The command line of a new terminal.
#include "pty/launch_command.hpp"

#include <algorithm>

namespace nalvo::pty {
namespace {

// The same six characters that isspace accepts in the C locale.
constexpr std::string_view blanks = " \t\n\r\f\v";

// The error_code overloads make an entry that cannot be read count as not holding the file instead
// of throwing.
bool holds_session_file(const std::filesystem::directory_entry& entry, const std::string& file_name) {
  std::error_code error;
  if (!entry.is_directory(error)) return false;
  return std::filesystem::is_regular_file(entry.path() / file_name, error);
}

}  // namespace

bool is_claude_like(std::string_view command) {
  // "claudex" fails both tests, as does " claude" with a leading blank.
  return command == "claude" || command.starts_with("claude ");
}

ClaudeSessionMode choose_claude_session_mode(const std::optional<std::filesystem::path>& home,
                                             std::string_view session_id) {
  if (!home) return ClaudeSessionMode::create;
  std::error_code error;
  std::filesystem::directory_iterator entries(*home / ".claude" / "projects", error);
  // A missing or unreadable projects folder means a new session.
  if (error) return ClaudeSessionMode::create;
  const std::string file_name = std::string(session_id) + ".jsonl";
  // An error while advancing stops the scan, giving create unless a match came earlier.
  for (auto at = entries; at != std::filesystem::directory_iterator(); at.increment(error)) {
    if (error) break;
    if (holds_session_file(*at, file_name)) return ClaudeSessionMode::resume;
  }
  return ClaudeSessionMode::create;
}

std::string rewrite_claude_command(std::string_view command, std::string_view session_id, ClaudeSessionMode mode) {
  std::string option = mode == ClaudeSessionMode::resume ? "--resume " : "--session-id ";
  // Expects a claude-like command: substr(6) keeps what follows "claude", so plain "claude"
  // becomes "claude --session-id S".
  return "claude " + option + std::string(session_id) + std::string(command.substr(6));
}

std::string trim_blanks(std::string_view text) {
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  // E.g. "  ls \n" gives "ls"; text of blanks only gives empty.
  return std::string(text.substr(first, last - first + 1));
}

std::string terminal_path(const std::optional<std::string>& cli_dir, std::string_view app_path) {
  std::vector<std::string_view> entries;
  if (cli_dir && !cli_dir->empty()) entries.push_back(*cli_dir);
  // Using <= visits the entry after the last colon; e.g. cli "/c" with "/a::/b:/a" gives
  // "/c:/a:/b", the empty and the repeated "/a" skipped.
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

}  // namespace nalvo::pty
