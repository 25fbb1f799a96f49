// The claude-like test, the session choice, trimming and the terminal's PATH.
#include "pty/launch_command.hpp"

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace nalvo::pty {
namespace {

// Only the exact lowercase word at the very start, alone or followed by a space, counts; a tab, a
// leading blank, other case, a prefix or a longer word do not.
TEST(LaunchCommand, ClaudeLikeIsTheWordAloneOrFollowedByASpace) {
  for (const char* yes : {"claude", "claude ", "claude --model opus"}) EXPECT_TRUE(is_claude_like(yes)) << yes;
  for (const char* no : {"", "claudex", " claude", "claude\t--x", "Claude", "npx claude", "clau"})
    EXPECT_FALSE(is_claude_like(no)) << no;
}

// The session flag goes right after the word and the rest follows byte for byte, doubled spaces
// included.
TEST(LaunchCommand, RewriteKeepsWhatFollowedTheWord) {
  EXPECT_EQ(rewrite_claude_command("claude", "S", ClaudeSessionMode::create), "claude --session-id S");
  EXPECT_EQ(rewrite_claude_command("claude --model x", "S", ClaudeSessionMode::resume),
            "claude --resume S --model x");
  EXPECT_EQ(rewrite_claude_command("claude  two", "S", ClaudeSessionMode::create), "claude --session-id S  two");
}

// Resume needs a regular file named after the session exactly one folder below projects; anything
// else, or no home, means create.
TEST(LaunchCommand, SessionIsResumedOnlyFromAFileOneFolderDown) {
  struct Case {
    const char* name;
    const char* layout;  // path under .claude/projects: a file, or a folder when it ends in "/"
    ClaudeSessionMode mode;
  };
  const Case cases[] = {
      {"file in a project folder", "-home-app/S.jsonl", ClaudeSessionMode::resume},
      {"file directly in projects", "S.jsonl", ClaudeSessionMode::create},
      {"folder named like the file", "-home-app/S.jsonl/", ClaudeSessionMode::create},
      {"file two folders down", "-home-app/deeper/S.jsonl", ClaudeSessionMode::create},
      {"other session only", "-home-app/T.jsonl", ClaudeSessionMode::create},
      {"no projects folder", "", ClaudeSessionMode::create},
  };
  for (const Case& c : cases) {
    nalvo::testing::TempHome home;
    std::string layout = c.layout;
    auto projects = home.path() / ".claude" / "projects";
    // A layout ending in "/" makes a folder of that name, any other non-empty one a file, and an
    // empty one nothing at all.
    if (layout.ends_with("/")) std::filesystem::create_directories(projects / layout);
    else if (!layout.empty()) nalvo::testing::write_file(projects / layout, "{}\n");
    EXPECT_EQ(choose_claude_session_mode(home.path(), "S"), c.mode) << c.name;
  }
  EXPECT_EQ(choose_claude_session_mode(std::nullopt, "S"), ClaudeSessionMode::create);
}

TEST(LaunchCommand, TrimRemovesBlanksAtBothEnds) {
  EXPECT_EQ(trim_blanks("  claude --x \t\r\n"), "claude --x");
  EXPECT_EQ(trim_blanks(" \t "), "");
}

// The companion folder comes first, then the application's entries in order with empty ones,
// repeats and the companion itself dropped; for example ":/a::/b" gives "/cli:/a:/b".
TEST(LaunchCommand, TerminalPathIsTheCompanionThenEveryEntryOfTheApplicationsOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> cli_dir;
    const char* app_path;
    const char* path;
  };
  const Case cases[] = {
      {"plain", "/cli", "/a:/b", "/cli:/a:/b"},
      {"empty application PATH", "/cli", "", "/cli"},
      {"trailing separator", "/cli", "/a:/b:", "/cli:/a:/b"},
      {"empty entries inside and in front", "/cli", ":/a::/b", "/cli:/a:/b"},
      {"duplicate entries", "/cli", "/a:/b:/a:/b", "/cli:/a:/b"},
      {"companion already present", "/cli", "/a:/cli:/b", "/cli:/a:/b"},
      {"no companion", std::nullopt, "/a:/b:", "/a:/b"},
      {"nothing at all", std::nullopt, "", ""},
      {"only separators", std::nullopt, ":::", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(terminal_path(c.cli_dir, c.app_path), c.path) << c.name;
}

}  // namespace
}  // namespace nalvo::pty
