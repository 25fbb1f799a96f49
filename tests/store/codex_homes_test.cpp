// The user's codex files linked into a terminal's codex home: what is linked, kept and replaced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "store/codex_homes.hpp"
#include "support/temp_home.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// Every test gets a fresh TempHome; user() is the default codex folder in it, and terminal() is
// one terminal's codex home below the data folder.
class CodexHomes : public ::testing::Test {
 protected:
  fs::path user() const { return home.path() / ".codex"; }
  fs::path terminal() const { return home.data_root() / "codex-homes" / "terminal-x-1"; }
  // True only for a symlink whose stored target equals `target` as written, not as resolved; the
  // error code keeps missing paths from throwing.
  bool links_to(const fs::path& link, const fs::path& target) const {
    std::error_code error;
    return fs::is_symlink(link, error) && fs::read_symlink(link, error) == target;
  }

  TempHome home;
};

// The user's config, sign-in file and rules folder are linked in; a persona AGENTS.md already in
// the terminal's home is kept.
TEST_F(CodexHomes, LinksSignInAndSettingsAndKeepsThePersonaOwn) {
  write_file(user() / "config.toml", "model = \"gpt-5.5\"\n");
  write_file(user() / "auth.json", "{}");
  write_file(user() / "AGENTS.md", "the user's own notes");
  fs::create_directories(user() / "rules");
  write_file(terminal() / "AGENTS.md", "persona");

  store::link_user_codex_files("terminal-x-1");

  EXPECT_TRUE(links_to(terminal() / "config.toml", user() / "config.toml"));
  EXPECT_TRUE(links_to(terminal() / "auth.json", user() / "auth.json"));
  EXPECT_TRUE(links_to(terminal() / "rules", user() / "rules"));
  // prompts is absent from the user's folder, so no link to it is made.
  EXPECT_FALSE(fs::exists(terminal() / "prompts"));
  EXPECT_EQ(read_file(terminal() / "AGENTS.md"), "persona");
  // Written through the link, as a token refresh is: the user's own file changes.
  write_file(terminal() / "auth.json", "{\"refreshed\":true}");
  EXPECT_EQ(read_file(user() / "auth.json"), "{\"refreshed\":true}");
}

// The sign-in file is linked before the user has one, so the link dangles until the first write
// lands in the user's folder.
TEST_F(CodexHomes, LinksTheSignInBeforeItExistsSoTheFirstOneLandsWithTheUser) {
  fs::create_directories(user());
  fs::create_directories(terminal());
  // An empty result here means no problems are reported for the dangling link.
  EXPECT_THAT(store::link_codex_files(user(), terminal()), IsEmpty());
  write_file(terminal() / "auth.json", "{}");
  EXPECT_EQ(read_file(user() / "auth.json"), "{}");
}

TEST_F(CodexHomes, FollowsCodexHomeAndReplacesOnlyLinks) {
  fs::path own = home.path() / "elsewhere";
  write_file(own / "config.toml", "own");
  write_file(terminal() / "auth.json", "signed in here");
  fs::create_symlink(user() / "config.toml", terminal() / "config.toml");
  setenv("CODEX_HOME", own.c_str(), 1);
  store::link_user_codex_files("terminal-x-1");
  unsetenv("CODEX_HOME");

  EXPECT_TRUE(links_to(terminal() / "config.toml", own / "config.toml"));
  EXPECT_EQ(read_file(terminal() / "auth.json"), "signed in here");
}

// With no terminal home nothing is created, and an id that climbs with ".." creates nothing
// outside the data folder either.
TEST_F(CodexHomes, DoesNothingWithoutTheTerminalsHomeOrTheUsersCodex) {
  write_file(user() / "config.toml", "x");
  store::link_user_codex_files("terminal-x-1");
  EXPECT_FALSE(fs::exists(terminal()));
  store::link_user_codex_files("../../x");
  EXPECT_FALSE(fs::exists(home.path() / "x"));

  fs::remove_all(user());
  fs::create_directories(terminal());
  // Without the user's codex folder nothing is linked and nothing is reported.
  EXPECT_THAT(store::link_codex_files(user(), terminal()), IsEmpty());
  EXPECT_TRUE(fs::is_empty(terminal()));
}

}  // namespace
}  // namespace nalvo::testing
