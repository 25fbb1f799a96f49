// The skill file: where it goes, what it says, and the texts of its failures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "install/install_skill.hpp"
#include "support/temp_home.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;

// The skill's expected place under the temporary home's own path, used when USERPROFILE is not
// set.
fs::path skill_file(const TempHome& home) { return home.path() / ".claude" / "skills" / "nalvo" / "SKILL.md"; }

TEST(InstallSkill, WritesTheSkillFileAndLogsWhere) {
  TempHome home;
  ::testing::internal::CaptureStdout();
  // Returns a plain Status, unlike the CLI installer, which also returns the bin folder.
  Status installed = install::install_skill();
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(installed.ok()) << installed.error();
  // The file must match skill_markdown() exactly, and the log line names the full path written.
  EXPECT_EQ(read_file(skill_file(home)), install::skill_markdown());
  EXPECT_EQ(out, "[skill] instalada em " + skill_file(home).string() + "\n");
  // Only the file itself is left in the folder: no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(skill_file(home).parent_path()), fs::directory_iterator()), 1);
}

TEST(InstallSkill, ReplacesAnEditedFile) {
  TempHome home;
  // Existing text different from the skill; exact equality afterwards catches both a file left
  // alone and leftover bytes of the old one.
  write_file(skill_file(home), "my own notes, much longer than nothing at all\n");
  ASSERT_TRUE(install::install_skill().ok());
  EXPECT_EQ(read_file(skill_file(home)), install::skill_markdown());
}

TEST(InstallSkill, FailsWithoutAHomeFolder) {
  TempHome home;
  // This message lacks the "Variável de ambiente" prefix that the CLI installer's message has.
  unsetenv("HOME");
  Status installed = install::install_skill();
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "USERPROFILE/HOME não encontrado");
}

TEST(InstallSkill, PrefersUserProfileOverHome) {
  TempHome home;
  fs::path profile = home.path() / "profile";
  fs::create_directories(profile);
  // When USERPROFILE is set, the skill goes under it and nothing is written under the temporary
  // home.
  setenv("USERPROFILE", profile.c_str(), 1);
  ASSERT_TRUE(install::install_skill().ok());
  EXPECT_TRUE(fs::exists(profile / ".claude" / "skills" / "nalvo" / "SKILL.md"));
  EXPECT_FALSE(fs::exists(skill_file(home)));
}

TEST(InstallSkill, ReportsAFolderThatCannotBeCreated) {
  TempHome home;
  // A regular file named .claude blocks the folder chain, so creating the skill's folder fails.
  write_file(home.path() / ".claude", "a file where the folder should be");
  Status installed = install::install_skill();
  ASSERT_FALSE(installed.ok());
  // Only the prefix is fixed; the rest is the system's error text and must not be empty.
  EXPECT_EQ(installed.error().rfind("criar dir da skill: ", 0), 0u) << installed.error();
  EXPECT_GT(installed.error().size(), std::string("criar dir da skill: ").size());
}

TEST(InstallSkill, ReportsAFileThatCannotBeWritten) {
  TempHome home;
  // A directory occupying the SKILL.md path makes the write fail, and it must survive the attempt
  // untouched.
  fs::create_directories(skill_file(home) / "occupied");
  Status installed = install::install_skill();
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().rfind("escrever SKILL.md: ", 0), 0u) << installed.error();
  EXPECT_GT(installed.error().size(), std::string("escrever SKILL.md: ").size());
  EXPECT_TRUE(fs::is_directory(skill_file(home) / "occupied"));
}

TEST(SkillText, OpensWithItsFrontMatter) {
  // The text must open with front matter between two "---" lines holding name and description,
  // matched byte for byte, escaped bytes included.
  std::string_view text = install::skill_markdown();
  const std::string front_matter =
      "---\nname: nalvo\ndescription: Use when you are an agent inside the Nalvo orchestrator and the user wants to "
      "involve another connected agent (\"ask the reviewer to look at this\", \"send this to <name>\", \"have the "
      "tester run it\"), read/record into a connected note, read a connected diagram, or create something on the "
      "canvas \xe2\x80\x94 a note (`nalvo note`), a diagram (`nalvo diagram`), an HTML view (`nalvo html`), or a real "
      "browser to view/test a running site (`nalvo browser`). Connected agents are separate live terminals reached "
      "ONLY via the `nalvo` command \xe2\x80\x94 NOT subagents you spawn with the Task tool; if a name the user "
      "mentions appears in `nalvo list`, use `nalvo send`. You are inside Nalvo when the `nalvo` command exists and "
      "NALVO_NODE_ID is set. Provides `nalvo list`/`send`/`reply`/`note`/`diagram`/`html`/`browser`.\n---\n";
  // A prefix comparison: anything may follow the front matter.
  EXPECT_EQ(text.substr(0, front_matter.size()), front_matter);
}

TEST(SkillText, HasItsHeadingsInOrder) {
  const std::string text(install::skill_markdown());
  const char* headings[] = {
      "\n# Nalvo \xe2\x80\x94 collaborate with connected agents\n",
      "\n## Connected agents are real terminals, not subagents\n",
      "\n## Commands\n",
      "\n## Asking another agent to do something\n",
      "\n## Answering a request from another agent\n",
      "\n## Reading and writing connected notes\n",
      "\n## Reading a connected diagram\n",
      "\n## Creating a new note on the canvas\n",
      "\n## Creating a diagram on the canvas\n",
      "\n## Creating an HTML view on the canvas\n",
      "\n## Opening and driving a browser on the canvas\n",
  };
  // Each search starts one past the previous match, so the headings must appear in this order; for
  // example, a first heading found at 0 makes the second search start at 1.
  std::size_t at = 0;
  for (const char* heading : headings) {
    // Failures are labelled with the heading being searched for.
    SCOPED_TRACE(heading);
    std::size_t found = text.find(heading, at);
    // An ASSERT stops at the first missing heading, since later positions would rest on a bad
    // start.
    ASSERT_NE(found, std::string::npos);
    at = found + 1;
  }
}

TEST(SkillText, QuotesEachCommandLineInBackticks) {
  const std::string text(install::skill_markdown());
  const char* inline_commands[] = {
      "`nalvo list`", "`nalvo send <name>`", "`nalvo send <name> <message>`", "`nalvo send <message>`",
      "`nalvo reply <message>`", "`nalvo note <title> [initial markdown]`", "`nalvo diagram <title> [json]`",
      "`nalvo html <title> [html]`", "`nalvo browser <url>`", "`nalvo browser <name> <url>`",
      "`[nalvo] Reply from \"<name>\"`", "`[nalvo] Request from \"<name>\"`",
  };
  // Inline commands may appear anywhere in the text, each wrapped in backticks.
  for (const char* command : inline_commands) {
    SCOPED_TRACE(command);
    EXPECT_NE(text.find(command), std::string::npos);
  }
  // The longer examples stand on a line of their own, indented by two blanks.
  const char* example_lines[] = {
      "\n  `nalvo send reviewer \"Review the diff in ./src/auth.rs for security issues and tell me what you "
      "find.\"`\n",
      "\n  `nalvo reply \"<your complete answer>\"`\n",
      "\n  `nalvo note \"Test cases\"`\n",
      "\n  `nalvo note \"Deploy checklist\" \"# Deploy checklist\"`\n",
      "\n  `nalvo diagram \"Auth flow\" '{\"boxes\":[{\"id\":\"u\",\"text\":\"User\"},{\"id\":\"api\",\"text\":"
      "\"API\"},{\"id\":\"db\",\"text\":\"Database\"}],\"arrows\":[{\"from\":\"u\",\"to\":\"api\",\"label\":"
      "\"login\"},{\"from\":\"api\",\"to\":\"db\",\"label\":\"query\"}]}'`\n",
      "\n  `nalvo html \"Sales dashboard\"`\n",
      "\n  `nalvo browser http://localhost:3000`\n",
  };
  // Each example must stand alone: a newline, two blanks, the backticked command, and a newline.
  for (const char* line : example_lines) {
    SCOPED_TRACE(line);
    EXPECT_NE(text.find(line), std::string::npos);
  }
}

// The overlay's endpoint lists only the browser's own pages, and the example drives it as written.
TEST(SkillText, DrivesTheBrowserOverCdpWithNothingElseOnTheEndpoint) {
  const std::string text(install::skill_markdown());
  // Every later search is limited to the text from the browser heading to the end.
  const std::string section = text.substr(text.find("\n## Opening and driving a browser on the canvas\n"));
  // Neither phrase may appear in the browser section.
  EXPECT_EQ(section.find("own web view"), std::string::npos);
  EXPECT_EQ(section.find("ignore it"), std::string::npos);
  // Each example line must appear with its two-blank indent and trailing newline, the endpoint
  // address included exactly.
  const char* example_lines[] = {
      "  const browser = await chromium.connectOverCDP('http://127.0.0.1:9333');\n",
      "  const context = browser.contexts()[0];\n",
      "  const page = pages.find((p) => p.url().startsWith('http://localhost:3000')) || pages[pages.length - 1];\n",
      "  await page.getByLabel('Email').fill('user@example.com');\n",
      "  await page.getByRole('button', { name: 'Entrar' }).click();\n",
      "  await page.waitForURL('**/dashboard');\n",
      "  await browser.close(); // only detaches; the overlay stays open\n",
  };
  for (const char* line : example_lines) {
    SCOPED_TRACE(line);
    EXPECT_NE(section.find(line), std::string::npos);
  }
}

TEST(SkillText, NamesNothingOfWindows) {
  const std::string text(install::skill_markdown());
  // None of these platform words may appear anywhere in the skill text.
  for (const char* word : {"Windows", ".exe", "PowerShell"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(text.find(word), std::string::npos);
  }
}

}  // namespace
}  // namespace nalvo::testing
