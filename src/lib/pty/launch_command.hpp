// What a new terminal runs: the claude session choice, the trimmed command and the terminal's PATH.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nalvo::pty {

// Exactly "claude", or starting with "claude " (no leading blanks, no "claudex").
bool is_claude_like(std::string_view command);

enum class ClaudeSessionMode { create, resume };

// Resume when some folder directly under <home>/.claude/projects holds the file "<session id>.jsonl".
ClaudeSessionMode choose_claude_session_mode(const std::optional<std::filesystem::path>& home,
                                             std::string_view session_id);

// "claude --resume S ..." or "claude --session-id S ...", keeping what followed the word "claude".
std::string rewrite_claude_command(std::string_view command, std::string_view session_id, ClaudeSessionMode mode);

// The text with white space removed at both ends.
std::string trim_blanks(std::string_view text);

// The terminal's PATH as it starts: the companion folder, then every entry of the application's
// own PATH, each once; empty entries (the current folder, on POSIX) are left out.
std::string terminal_path(const std::optional<std::string>& cli_dir, std::string_view app_path);

}  // namespace nalvo::pty
