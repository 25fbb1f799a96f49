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
      {"/usr/bin/yash", ShellFamily::yash},  {"/usr/bin/posh", ShellFamily::login_only},
      {"/usr/bin/nu", ShellFamily::other},   {"/opt/bash/bin/bashful", ShellFamily::other},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_family(c.shell), c.family) << c.shell;
}

// The command goes in the start-up text, never in an argument that every user can read.
TEST(ShellLaunch, CommandIsHandedOverOutsideTheArguments) {
  const std::string command = "export API_KEY=it's; claude";
  const char* shells[] = {"/bin/bash", "/bin/sh", "/usr/bin/ksh", "/usr/bin/yash", "/usr/bin/posh",
                          "/usr/bin/fish", "/usr/bin/tcsh", "/usr/bin/nu"};
  for (const char* shell : shells) {
    SCOPED_TRACE(shell);
    auto launch = shell_launch(shell, command, "/h/it's", {});
    for (const std::string& arg : launch.args) EXPECT_EQ(arg.find("API_KEY"), std::string::npos) << arg;
    bool in_env = false;
    for (const auto& [name, value] : launch.env) in_env = in_env || value.find(command) != std::string::npos;
    EXPECT_TRUE(in_env || (launch.startup && launch.startup->find(command) != std::string::npos));
  }
}

TEST(ShellLaunch, NothingToRunOrPutBackLeavesTheStartUpAlone) {
  auto sh = shell_launch("/bin/sh", "", "", {});
  ASSERT_TRUE(sh.startup);
  EXPECT_EQ(sh.startup->find("nalvo_path"), std::string::npos) << "nothing to put back, PATH is left alone";
  EXPECT_EQ(sh.startup->find("set -m"), std::string::npos) << "no command, nothing runs before the prompt";
  auto bash = shell_launch("/bin/bash", "claude", "/h/it's", {});
  ASSERT_TRUE(bash.startup);
  EXPECT_NE(bash.startup->find("nalvo_path='/h/it'\\''s'\n"), std::string::npos) << *bash.startup;
}

// Without its folder of start-up files zsh cannot be driven, so it is treated like an unknown shell;
// posh reads no file after its login files, so it is one too, started as a login shell after.
TEST(ShellLaunch, ShellThatCannotBeDrivenRunsTheCommandInShFirstAndSaysSo) {
  struct Case {
    const char* shell;
    UserStartup user;
    std::string then;
  };
  const Case cases[] = {
      {"/usr/bin/nu", {}, "exec '/usr/bin/nu'"},
      {"/usr/bin/zsh", {std::nullopt, "/home/u/.config/zsh", std::nullopt}, "exec '/usr/bin/zsh'"},
      {"/usr/bin/posh", {}, "exec '/usr/bin/posh' -l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    auto launch = shell_launch(c.shell, "claude", "/cli", c.user);
    EXPECT_EQ(launch.program, "/bin/sh");
    EXPECT_TRUE(launch.command_in_sh);
    EXPECT_EQ(launch.args, std::vector<std::string>{"/dev/fd/9"});
    ASSERT_TRUE(launch.startup);
    EXPECT_TRUE(launch.startup->ends_with("\nclaude\n" + c.then)) << *launch.startup;
    EXPECT_TRUE(launch.env.empty());
    auto plain = shell_launch(c.shell, "", "/cli", c.user);
    EXPECT_EQ(plain.program, c.shell) << "with no command the shell starts as it is";
    EXPECT_FALSE(plain.command_in_sh);
    EXPECT_FALSE(plain.startup);
  }
}

}  // namespace
}  // namespace nalvo::pty
