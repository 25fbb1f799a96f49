// The claude-like test, the session choice and the shell invocation.
#include "pty/launch_command.hpp"

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace nalvo::pty {
namespace {

TEST(LaunchCommand, ClaudeLikeIsTheWordAloneOrFollowedByASpace) {
  for (const char* yes : {"claude", "claude ", "claude --model opus"}) EXPECT_TRUE(is_claude_like(yes)) << yes;
  for (const char* no : {"", "claudex", " claude", "claude\t--x", "Claude", "npx claude", "clau"})
    EXPECT_FALSE(is_claude_like(no)) << no;
}

TEST(LaunchCommand, RewriteKeepsWhatFollowedTheWord) {
  EXPECT_EQ(rewrite_claude_command("claude", "S", ClaudeSessionMode::create), "claude --session-id S");
  EXPECT_EQ(rewrite_claude_command("claude --model x", "S", ClaudeSessionMode::resume),
            "claude --resume S --model x");
  EXPECT_EQ(rewrite_claude_command("claude  two", "S", ClaudeSessionMode::create), "claude --session-id S  two");
}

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

TEST(LaunchCommand, ShellFamilyIsTheProgramsFileName) {
  EXPECT_EQ(shell_family("/bin/bash"), ShellFamily::bash);
  for (const char* posix : {"/bin/sh", "/usr/bin/dash", "/bin/ksh", "mksh"})
    EXPECT_EQ(shell_family(posix), ShellFamily::posix) << posix;
  for (const char* other : {"/usr/bin/zsh", "/usr/bin/fish", "/opt/bash/bin/bashful"})
    EXPECT_EQ(shell_family(other), ShellFamily::other) << other;
}

// The real shells' behaviour is covered through the terminal; here, what the arguments must hold.
TEST(LaunchCommand, ShellGetsTheCommandInAStartUpFileItReadsOnceInteractive) {
  const std::string command = "claude\nNALVO_START\necho it's";
  auto bash = shell_arguments("/bin/bash", command, "/h/it's");
  ASSERT_EQ(bash.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(bash.begin(), bash.begin() + 3), (std::vector<std::string>{"-l", "-i", "-c"}));
  // The command's own lines never end the here-document early.
  EXPECT_TRUE(bash[3].starts_with("exec 9<<'NALVO_START_'\n")) << bash[3];
  EXPECT_NE(bash[3].find("nalvo_path='/h/it'\\''s'\n"), std::string::npos) << bash[3];
  EXPECT_NE(bash[3].find("set -m\n" + command + "\nNALVO_START_\n"), std::string::npos) << bash[3];
  EXPECT_TRUE(bash[3].ends_with("\nexec '/bin/bash' --rcfile /dev/fd/9 -i")) << bash[3];

  auto sh = shell_arguments("/bin/sh", "", "");
  EXPECT_EQ(sh[3].find("nalvo_path"), std::string::npos) << "nothing to put back, PATH is left alone";
  EXPECT_EQ(sh[3].find("set -m"), std::string::npos) << "no command, nothing runs before the prompt";
  EXPECT_TRUE(sh[3].ends_with("\nENV=/dev/fd/9; export ENV\nexec '/bin/sh' -i")) << sh[3];

  auto zsh = shell_arguments("/usr/bin/zsh", "claude", "/cli");
  EXPECT_TRUE(zsh[3].starts_with("nalvo_path='/cli'\n")) << zsh[3];
  EXPECT_TRUE(zsh[3].ends_with("\nclaude\nexec '/usr/bin/zsh' -i")) << zsh[3];
}

}  // namespace
}  // namespace nalvo::pty
