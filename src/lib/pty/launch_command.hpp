// What a new terminal runs: the claude session choice and the shell invocation.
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

// The shell's arguments: an interactive login shell, which first runs `command` when given.
// With a companion folder, the folder is put back in front of PATH after the login scripts
// (which may reset PATH), and the shell that stays is an interactive one.
std::vector<std::string> shell_arguments(const std::string& shell, const std::string& command,
                                         const std::optional<std::string>& cli_dir);

}  // namespace nalvo::pty
