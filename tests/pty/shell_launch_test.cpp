// Which start-up each shell is given. What the real shells do with it is covered through the
// terminal (terminal_shell_test.cpp); here, what cannot be seen there.
#include "pty/shell_launch.hpp"

#include <gtest/gtest.h>

namespace nalvo::pty {
namespace {

TEST(ShellLaunch, ShellFamilyIsTheProgramsFileName) {
  struct Case {
    const char* shell;
    ShellFamily family;
  };
  const Case cases[] = {
      {"/bin/bash", ShellFamily::bash},      {"/bin/sh", ShellFamily::posix},
      {"/usr/bin/dash", ShellFamily::posix}, {"/bin/ksh", ShellFamily::posix},
      {"mksh", ShellFamily::posix},          {"/usr/bin/zsh", ShellFamily::zsh},
      {"/usr/bin/fish", ShellFamily::fish},  {"/bin/csh", ShellFamily::csh},
      {"/usr/bin/tcsh", ShellFamily::csh},   {"/usr/bin/bsd-csh", ShellFamily::csh},
      {"/usr/bin/nu", ShellFamily::other},   {"/opt/bash/bin/bashful", ShellFamily::other},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_family(c.shell), c.family) << c.shell;
}

TEST(ShellLaunch, CommandsOwnLinesNeverEndTheStartUpFileEarly) {
  const std::string command = "claude\nNALVO_START\necho it's";
  auto bash = shell_launch("/bin/bash", command, "/h/it's", {});
  ASSERT_EQ(bash.args.size(), 4u);
  EXPECT_TRUE(bash.args[3].starts_with("exec 9<<'NALVO_START_'\n")) << bash.args[3];
  EXPECT_NE(bash.args[3].find("nalvo_path='/h/it'\\''s'\n"), std::string::npos) << bash.args[3];
  EXPECT_NE(bash.args[3].find("set -m\n" + command + "\nNALVO_START_\n"), std::string::npos) << bash.args[3];

  auto sh = shell_launch("/bin/sh", "", "", {});
  EXPECT_EQ(sh.args[3].find("nalvo_path"), std::string::npos) << "nothing to put back, PATH is left alone";
  EXPECT_EQ(sh.args[3].find("set -m"), std::string::npos) << "no command, nothing runs before the prompt";
}

// Without its folder of start-up files zsh cannot be driven, so it is treated like an unknown shell.
TEST(ShellLaunch, ShellThatCannotBeDrivenRunsTheCommandInShFirstAndSaysSo) {
  struct Case {
    const char* shell;
    ZshFolders zsh;
  };
  const Case cases[] = {{"/usr/bin/nu", {}}, {"/usr/bin/zsh", {std::nullopt, "/home/u/.config/zsh"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    auto launch = shell_launch(c.shell, "claude", "/cli", c.zsh);
    EXPECT_EQ(launch.program, "/bin/sh");
    EXPECT_TRUE(launch.command_in_sh);
    ASSERT_EQ(launch.args.size(), 2u);
    const std::string then = "\nclaude\nexec '" + std::string(c.shell) + "'";
    EXPECT_NE(launch.args[1].find(then), std::string::npos) << launch.args[1];
    EXPECT_TRUE(launch.env.empty());
    auto plain = shell_launch(c.shell, "", "/cli", c.zsh);
    EXPECT_EQ(plain.program, c.shell) << "with no command the shell starts as it is";
    EXPECT_FALSE(plain.command_in_sh);
  }
}

}  // namespace
}  // namespace nalvo::pty
