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

// The terminal's PATH as it starts: the companion folder, then every entry of the application's
// own PATH, each once; empty entries (the current folder, on POSIX) are left out.
std::string terminal_path(const std::optional<std::string>& cli_dir, std::string_view app_path);

// How a shell is told to read one more start-up file once it is interactive.
enum class ShellFamily { bash, posix, other };
// By the program's file name: bash takes --rcfile, the POSIX shells read $ENV.
ShellFamily shell_family(const std::string& shell);

// The shell's arguments: an interactive login shell which, after its own start-up files, puts
// `path` back in front of PATH (login files may replace PATH; what they add stays, after it) and
// runs `command` as if it had been typed: Ctrl+C interrupts it and leaves the user at the prompt,
// and what it sets (exported variables, the folder) stays for the commands typed after it. Shells
// of the other family run the command before theirs starts, as a script.
std::vector<std::string> shell_arguments(const std::string& shell, const std::string& command, const std::string& path);

}  // namespace nalvo::pty
