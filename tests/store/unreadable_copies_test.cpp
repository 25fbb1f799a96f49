// Writing over a file the page could only see as empty or unreadable keeps that file beside it
// first, as "<name>.invalid-<ms>", so the first keystroke never replaces an agent's or a user's bytes.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store/store_fixture.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// The names of the kept copies of `file`.
std::vector<std::string> copies_of(const fs::path& file) {
  std::vector<std::string> names;
  const std::string prefix = file.filename().string() + ".invalid-";
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    // rfind starting at 0 can only match at position 0, so this is a starts-with test.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// entry is held by reference, so each case refers to the command entry itself rather than to a
// copy.
struct WriteCase {
  const char* command;
  const CommandEntry& entry;
  Json args;  // "content" is added
  const char* file;
};

class UnreadableCopies : public StoreTest {
 protected:
  // Each write command with its fixed arguments and the path, below root(), of the file it
  // replaces.
  const std::vector<WriteCase> cases = {
      {"write_memory", write_memory_entry, {{"workspaceId", "ws-1"}, {"nodeId", "term-1"}, {"slot", "memory"}},
       "memory/ws-1/term-1/MEMORY.md"},
      {"write_profiles", write_profiles_entry, Json::object(), "profiles.json"},
      {"write_workspace", write_workspace_entry, {{"id", "ws-1"}}, "workspaces/ws-1.json"},
      {"write_workspace_index", write_workspace_index_entry, Json::object(), "workspaces/index.json"},
      {"write_note", write_note_entry, {{"workspaceId", "ws-1"}, {"nodeId", "n-1"}}, "notes/ws-1/n-1.md"},
  };

  EntryAnswer write(const WriteCase& c, const std::string& content) {
    Json args = c.args;
    // The content goes into a copy of the case's arguments, so the shared case list is never
    // changed.
    args["content"] = content;
    return run(c.entry, args);
  }
};

TEST_F(UnreadableCopies, TextThatIsNotUtf8IsKeptBesideBeforeTheFirstWriteAndOnlyThen) {
  for (const WriteCase& c : cases) {
    const fs::path file = root() / c.file;
    // The Latin-1 byte makes the file invalid UTF-8, which is what makes the first write keep a
    // copy.
    write_file(file, "Latin-1 caf\xE9");
    EntryAnswer first = write(c, "novo");
    ASSERT_TRUE(first.resolved) << c.command << ": " << first.value.dump();
    EXPECT_EQ(read_file(file), "novo") << c.command;
    const std::vector<std::string> copies = copies_of(file);
    // Exactly one copy, ending in thirteen digits, holding the old bytes unchanged.
    ASSERT_THAT(copies, ElementsAre(MatchesRegex(".*\\.invalid-[0-9]{13}"))) << c.command;
    EXPECT_EQ(read_file(file.parent_path() / copies[0]), "Latin-1 caf\xE9") << c.command;

    ASSERT_TRUE(write(c, "outro").resolved) << c.command;
    // The second write finds valid UTF-8 in place, so the count stays at one.
    EXPECT_EQ(copies_of(file).size(), 1u) << c.command << ": a readable file needs no copy";
  }
}

TEST_F(UnreadableCopies, WhatIsNotARegularFileIsKeptAsItWas) {
  const WriteCase& c = cases[0];
  const fs::path file = root() / c.file;
  fs::create_directories(file.parent_path());
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  ASSERT_TRUE(write(c, "novo").resolved);
  ASSERT_EQ(copies_of(file).size(), 1u);
  // The FIFO itself is moved aside as the copy, and a regular file with the new text takes its
  // place.
  EXPECT_TRUE(fs::is_fifo(file.parent_path() / copies_of(file)[0]));
  EXPECT_EQ(read_file(file), "novo");

  fs::remove(file);
  fs::create_symlink("/dev/zero", file);
  // Earlier copies are cleared so that the count of one below refers only to this write.
  for (const auto& copy : copies_of(file)) fs::remove(file.parent_path() / copy);
  ASSERT_TRUE(write(c, "de novo").resolved);
  ASSERT_EQ(copies_of(file).size(), 1u);
  // The kept copy is the link itself, still pointing at /dev/zero, not bytes read through it.
  EXPECT_EQ(fs::read_symlink(file.parent_path() / copies_of(file)[0]), "/dev/zero");
  EXPECT_EQ(read_file(file), "de novo");
}

TEST_F(UnreadableCopies, AMissingFileOrAFolderInTheWayMakesNoCopy) {
  const WriteCase& c = cases[2];
  const fs::path file = root() / c.file;
  // A file that does not exist yet has nothing to keep, so the first write makes no copy.
  ASSERT_TRUE(write(c, "{}").resolved);
  EXPECT_TRUE(copies_of(file).empty());

  fs::remove(file);
  fs::create_directories(file / "inside");
  EntryAnswer refused = write(c, "{}");
  EXPECT_FALSE(refused.resolved);
  // A folder with a child cannot be replaced; the answer carries the system's EISDIR text, and the
  // folder and its child survive with no copy made.
  EXPECT_EQ(refused.value, Json("Falha ao escrever workspace ws-1: Is a directory"));
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  EXPECT_TRUE(copies_of(file).empty());
}

}  // namespace
}  // namespace nalvo::testing
