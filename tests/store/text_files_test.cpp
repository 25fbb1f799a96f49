// Whole-file reads and atomic replacement: UTF-8 checking, no stray temporary files, no truncation.
#include "store/text_files.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace nalvo::store {
namespace {

namespace fs = std::filesystem;
using nalvo::testing::read_file;
using nalvo::testing::TempHome;
using nalvo::testing::write_file;

// Names in `folder`, to show that no temporary file is left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted before being compared with a fixed
  // vector.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Utf8, StrictValidation) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"ação 😀", true},
      {"\xEF\xBF\xBF", true},          // U+FFFF
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xFF", false},
      {"\xC3", false},                 // cut short
      {"\xC0\xAF", false},             // overlong "/"
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"a\x80" "b", false},            // stray continuation byte
  };
  // PrintToString shows the input with its bytes escaped, so a failed expectation names the exact
  // sequence that was misjudged.
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

TEST(TextFiles, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  TempHome home;
  const fs::path file = home.path() / "doc.md";
  // The longer first text makes truncation visible: if the replacement kept old bytes past the new
  // length, the read below would show more than "short".
  ASSERT_TRUE(write_text_file(file, "a much longer first text"));
  ASSERT_TRUE(write_text_file(file, "short"));
  EXPECT_EQ(read_file(file), "short");
  // An empty replacement must still leave a file of zero bytes rather than removing it.
  ASSERT_TRUE(write_text_file(file, ""));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(read_file(file), "");
  // Only the target remains after three writes, so no temporary sibling from any of them was left
  // behind.
  EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"doc.md"});
}

TEST(TextFiles, ReplacementKeepsThePermissionsOfTheOldFile) {
  TempHome home;
  const fs::path file = home.path() / "private.json";
  write_file(file, "old");
  // Mode 0600 is set so that a replacement created with default permissions would be caught by the
  // check below.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ASSERT_TRUE(write_text_file(file, "new"));
  // Masking with perms::all keeps only the permission bits, so other mode bits cannot break the
  // comparison.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_file(file), "new");
}

TEST(TextFiles, FailedWriteKeepsTheTargetAndLeavesNoTemporaryFile) {
  TempHome home;
  const fs::path target = home.path() / "taken.md";
  // A non-empty directory at the target path makes the write fail; the checks then show the folder
  // and its file survive.
  fs::create_directories(target);
  write_file(target / "inside.txt", "kept");
  Status written = write_text_file(target, "text");
  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
  EXPECT_EQ(read_file(target / "inside.txt"), "kept");
  EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"taken.md"});

  Status no_folder = write_text_file(home.path() / "missing" / "x.md", "text");
  ASSERT_FALSE(no_folder);
  // The error is the system's text for ENOENT, because the parent folder does not exist.
  EXPECT_EQ(no_folder.error(), "No such file or directory");
}

TEST(TextFiles, AWriteThatFailsAfterKeepingACopyLeavesTheOriginalAndNoCopy) {
  TempHome home;
  const fs::path file = home.path() / "MEMORY.md";
  write_file(file, "caf\xE9");
  // No file may grow: the new text cannot be written, though the copy's link can be made.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // A soft limit of zero bytes with the hard limit unchanged, so the saved limit can be restored
  // afterwards without privileges.
  const rlimit no_growth{0, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &no_growth);
  Status written = write_text_file(file, "novo");
  // Limits are restored before any ASSERT, since a failing ASSERT returns early and would leave
  // the process unable to grow files.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "File too large");
  // The original bytes, which are not valid UTF-8, stay as they were.
  EXPECT_EQ(read_file(file), "caf\xE9");
  EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"MEMORY.md"});
}

TEST(TextFiles, ReadRefusesTextThatIsNotUtf8) {
  TempHome home;
  write_file(home.path() / "bad.md", "ok\xFF");
  auto text = read_text_file(home.path() / "bad.md");
  ASSERT_FALSE(text);
  // Invalid UTF-8 is refused with one fixed message, whatever the offending byte.
  EXPECT_EQ(text.error(), "stream did not contain valid UTF-8");

  auto folder = read_text_file(home.path());
  ASSERT_FALSE(folder);
  // A directory gives the system's text for EISDIR.
  EXPECT_EQ(folder.error(), "Is a directory");
}

TEST(TextFiles, ExistenceAndRemoval) {
  TempHome home;
  const fs::path file = home.path() / "f";
  EXPECT_FALSE(path_exists(file));
  write_file(file, "x");
  EXPECT_TRUE(path_exists(file));
  // The link points at a path that never exists, so it dangles.
  fs::create_symlink(home.path() / "nowhere", home.path() / "dangling");
  EXPECT_FALSE(path_exists(home.path() / "dangling"));  // its metadata cannot be had

  fs::create_directories(home.path() / "empty-folder");
  EXPECT_FALSE(remove_file(home.path() / "empty-folder"));  // a folder is never removed as a file
  EXPECT_TRUE(fs::exists(home.path() / "empty-folder"));
  // The same call succeeds on a regular file.
  EXPECT_TRUE(remove_file(file));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace nalvo::store
