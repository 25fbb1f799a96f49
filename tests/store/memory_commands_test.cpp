// Agent memory through its entries: slot order, empty texts for unreadable files, folder lifetime.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store/store_fixture.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

// Each workspace and node pair has one memory folder, root/memory/ws-1/term-1, holding one file
// per slot.
class MemoryCommands : public StoreTest {
 protected:
  fs::path folder() const { return root() / "memory" / "ws-1" / "term-1"; }
  static Json ids() { return {{"workspaceId", "ws-1"}, {"nodeId", "term-1"}}; }
  static Json slot_write(const std::string& slot, const std::string& content) {
    Json args = ids();
    args["slot"] = slot;
    args["content"] = content;
    return args;
  }
};

// The four slots in the order the read answers them. Tests compare dump() strings, so a different
// key order fails even with equal values.
const Json empty_memory = Json::parse(R"({"memory":"","project":"","feedback":"","user":""})");

// After this read the data root exists, but no memory folder was created for it.
TEST_F(MemoryCommands, ReadOfANodeWithoutMemoryGivesFourEmptyTextsAndCreatesNoFolder) {
  EntryAnswer answer = run(read_memory_entry, ids());
  ASSERT_TRUE(answer.resolved);
  EXPECT_EQ(answer.value.dump(), empty_memory.dump());  // dump compares the key order too
  EXPECT_TRUE(on_disk(root()));
  EXPECT_FALSE(on_disk(root() / "memory"));
}

// Slot keys map to file names: "memory" maps to MEMORY.md, and each other key maps to its
// lower-case name plus .md. Each write records the hash of its own file, and one read returns all
// four texts.
TEST_F(MemoryCommands, EachSlotWritesItsFileAndReadsBackUnderItsKey) {
  struct Slot {
    const char* key;
    const char* file;
  };
  const Slot slots[] = {{"memory", "MEMORY.md"}, {"project", "project.md"}, {"feedback", "feedback.md"},
                        {"user", "user.md"}};
  for (const Slot& slot : slots) {
    const std::string text = std::string("# ") + slot.key + " ção";
    EntryAnswer written = run(write_memory_entry, slot_write(slot.key, text));
    ASSERT_TRUE(written.resolved) << slot.key << ": " << written.value.dump();
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(read_file(folder() / slot.file), text);
    EXPECT_EQ(notes->recorded((folder() / slot.file).string()), content_hash(text)) << slot.key;
  }
  EntryAnswer read = run(read_memory_entry, ids());
  EXPECT_EQ(read.value.dump(),
            R"({"memory":"# memory ção","project":"# project ção","feedback":"# feedback ção","user":"# user ção"})");
}

// Writing a single slot creates the folder on demand. The other three slots still read as "".
TEST_F(MemoryCommands, WritingMemoryFirstCreatesTheFolderAndLeavesOtherSlotsEmpty) {
  ASSERT_TRUE(run(write_memory_entry, slot_write("memory", "index")).resolved);
  EXPECT_TRUE(on_disk(folder() / "MEMORY.md"));
  Json expected = empty_memory;
  expected["memory"] = "index";
  EXPECT_EQ(run(read_memory_entry, ids()).value.dump(), expected.dump());
}

// Slot names are compared case-sensitively, so "MEMORY" and "Project" are refused. The slot is
// checked first: the second case has bad ids too, but the slot's text wins. Unlike the document
// entries, the workspace id is checked before the node id here (third case).
TEST_F(MemoryCommands, SlotIsCheckedExactlyAndBeforeTheIds) {
  struct Case {
    Json args;
    const char* text;
  };
  const Case cases[] = {
      {{{"workspaceId", "ws-1"}, {"nodeId", "term-1"}, {"slot", "MEMORY"}, {"content", ""}},
       "slot de memoria invalido: MEMORY"},
      {{{"workspaceId", "WS"}, {"nodeId", "a b"}, {"slot", "Project"}, {"content", ""}},
       "slot de memoria invalido: Project"},
      {{{"workspaceId", "WS"}, {"nodeId", "a b"}, {"slot", "user"}, {"content", ""}},
       "id de workspace inválido (caracteres): WS"},
      {{{"workspaceId", "ws-1"}, {"nodeId", "a b"}, {"slot", "user"}, {"content", ""}},
       "id de nota inválido (caracteres): a b"},
  };
  // No rejected write, whatever the reason, creates the data root.
  for (const Case& c : cases) expect_rejected(write_memory_entry, c.args, c.text);
  EXPECT_FALSE(on_disk(root()));
}

// Invalid UTF-8, a directory standing where a slot file goes, and a missing file each read as "".
// None of them makes the read reject.
TEST_F(MemoryCommands, UnreadableSlotFilesReadAsEmptyTexts) {
  write_file(folder() / "MEMORY.md", "\xFF\xFE");
  fs::create_directories(folder() / "project.md");
  write_file(folder() / "user.md", "ok");
  Json expected = empty_memory;
  expected["user"] = "ok";
  EntryAnswer answer = run(read_memory_entry, ids());
  ASSERT_TRUE(answer.resolved);
  EXPECT_EQ(answer.value.dump(), expected.dump());
}

// Delete removes the whole node folder, including files the store never wrote, but keeps the
// workspace folder. A second delete resolves with null.
TEST_F(MemoryCommands, DeleteRemovesTheWholeFolderAndKeepsTheWorkspaceFolder) {
  run(write_memory_entry, slot_write("project", "p"));
  write_file(folder() / "extra-notes.txt", "agent's own file");
  EntryAnswer first = run(delete_memory_entry, ids());
  ASSERT_TRUE(first.resolved);
  EXPECT_FALSE(on_disk(folder()));
  EXPECT_TRUE(fs::is_directory(root() / "memory" / "ws-1"));
  EntryAnswer second = run(delete_memory_entry, ids());
  ASSERT_TRUE(second.resolved);
  EXPECT_EQ(second.value, Json(nullptr));
}

// Asking for the path creates the folder and answers its path as a string. Asking again gives the
// same text. A node id of ".." is refused for its characters.
TEST_F(MemoryCommands, DirPathCreatesTheFolderAndAnswersItsText) {
  EntryAnswer first = run(memory_dir_path_entry, ids());
  ASSERT_TRUE(first.resolved);
  EXPECT_EQ(first.value, Json(folder().string()));
  EXPECT_TRUE(fs::is_directory(folder()));
  EntryAnswer second = run(memory_dir_path_entry, ids());
  EXPECT_EQ(second.value, first.value);
  EXPECT_TRUE(fs::is_directory(folder()));
  expect_rejected(memory_dir_path_entry, {{"workspaceId", "ws-1"}, {"nodeId", ".."}},
                  "id de nota inválido (caracteres): ..");
}

// A regular file where the workspace folder goes makes both the path request and the write fail
// with the same folder-creation prefix.
TEST_F(MemoryCommands, FolderThatCannotBeCreatedOrWrittenGivesItsText) {
  write_file(root() / "memory" / "ws-1", "a file where the workspace folder goes");
  EntryAnswer path = run(memory_dir_path_entry, ids());
  ASSERT_FALSE(path.resolved);
  EXPECT_THAT(path.value.get<std::string>(), StartsWith("criar dir de memoria: "));
  EntryAnswer write = run(write_memory_entry, slot_write("user", "u"));
  ASSERT_FALSE(write.resolved);
  EXPECT_THAT(write.value.get<std::string>(), StartsWith("criar dir de memoria: "));

  // A non-empty directory where user.md goes lets the folder exist but makes the slot write fail.
  // As with documents, the hash of "u" is recorded anyway.
  fs::remove(root() / "memory" / "ws-1");
  fs::create_directories(folder() / "user.md" / "inner");
  EntryAnswer blocked = run(write_memory_entry, slot_write("user", "u"));
  ASSERT_FALSE(blocked.resolved);
  EXPECT_THAT(blocked.value.get<std::string>(), StartsWith("escrever memoria term-1/user: "));
  EXPECT_EQ(notes->recorded((folder() / "user.md").string()), content_hash("u"));
}

}  // namespace
}  // namespace nalvo::testing
