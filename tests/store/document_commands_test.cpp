// Notes, HTML pages and diagrams through their entries: round trips, own-write hashes, error texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store/store_fixture.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

// One row per document kind: its write, read and delete entries, its folder under the data root,
// its file ending, and the word its error texts use. Each test loops over every row, so each
// assertion must hold for notes, HTML pages and diagrams alike.
struct Kind {
  const CommandEntry& write;
  const CommandEntry& read;
  const CommandEntry& remove;
  const char* folder;
  const char* ending;
  const char* word;
};

// WriteReplacesAnExistingFileWithoutLeftovers takes the first row as the note kind, so notes must
// stay first.
const Kind kinds[] = {
    {write_note_entry, read_note_entry, delete_note_entry, "notes", ".md", "nota"},
    {write_html_entry, read_html_entry, delete_html_entry, "html", ".html", "html"},
    {write_diagram_entry, read_diagram_entry, delete_diagram_entry, "diagrams", ".diagram.json", "diagrama"},
};

class DocumentCommands : public StoreTest {
 protected:
  // The workspace is always "ws-1", the same one ids() sends. For example, node "n-1" of the notes
  // kind maps to root/notes/ws-1/n-1.md.
  fs::path file_of(const Kind& kind, const std::string& node_id) const {
    return root() / kind.folder / "ws-1" / (node_id + kind.ending);
  }
  static Json ids(const std::string& node_id) { return {{"workspaceId", "ws-1"}, {"nodeId", node_id}}; }
  // Write entries take the two ids plus "content". Read and delete entries take only the ids.
  static Json with_content(const std::string& node_id, const std::string& content) {
    Json args = ids(node_id);
    args["content"] = content;
    return args;
  }
};

// A read of an absent file resolves with JSON null rather than rejecting. It still creates the
// empty workspace folder, and it prints nothing to standard output.
TEST_F(DocumentCommands, ReadOfANeverWrittenDocumentIsNullAndLeavesTheFolder) {
  for (const Kind& kind : kinds) {
    EntryAnswer answer = run(kind.read, ids("n-1"));
    ASSERT_TRUE(answer.resolved) << kind.word;
    EXPECT_EQ(answer.value, Json(nullptr)) << kind.word;
    EXPECT_TRUE(fs::is_directory(root() / kind.folder / "ws-1")) << kind.word;
    EXPECT_TRUE(fs::is_empty(root() / kind.folder / "ws-1")) << kind.word;
    EXPECT_EQ(answer.out, "") << kind.word;
  }
}

// The texts cover an empty text, CRLF with non-ASCII letters, text that is not JSON (diagrams
// store it unparsed), and 70000 bytes. Every text is written to the same node, so each write
// replaces the one before it.
TEST_F(DocumentCommands, WriteThenReadGivesTheSameBytesAndRecordsTheHash) {
  const std::string texts[] = {"", "# título\r\nlinha\n", "{ not json", std::string(70000, 'x')};
  for (const Kind& kind : kinds) {
    for (const std::string& text : texts) {
      EntryAnswer written = run(kind.write, with_content("n-1", text));
      ASSERT_TRUE(written.resolved) << kind.word << ": " << written.value.dump();
      EXPECT_EQ(written.value, Json(nullptr));
      EXPECT_EQ(written.out, "");
      EXPECT_EQ(read_file(file_of(kind, "n-1")), text);
      // The store records, keyed by the path string, the hash of what it wrote itself. That hash
      // must match content_hash of the exact text.
      EXPECT_EQ(notes->recorded(file_of(kind, "n-1").string()), content_hash(text)) << kind.word;

      EntryAnswer read = run(kind.read, ids("n-1"));
      EXPECT_EQ(read.value, Json(text)) << kind.word;
    }
    // Only the target is left in the folder: the atomic write's temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(root() / kind.folder / "ws-1"), fs::directory_iterator()), 1);
  }
}

// Deleting an absent file resolves with null and does not fail. The hash recorded by the last
// write stays after both deletes.
TEST_F(DocumentCommands, DeleteTwiceAndTheHashStays) {
  for (const Kind& kind : kinds) {
    run(kind.write, with_content("n-1", "text"));
    EntryAnswer first = run(kind.remove, ids("n-1"));
    ASSERT_TRUE(first.resolved) << kind.word;
    EXPECT_FALSE(on_disk(file_of(kind, "n-1")));
    EntryAnswer second = run(kind.remove, ids("n-1"));
    ASSERT_TRUE(second.resolved) << kind.word;
    EXPECT_EQ(second.value, Json(nullptr));
    EXPECT_EQ(notes->recorded(file_of(kind, "n-1").string()), content_hash("text")) << kind.word;
  }
}

// The node id is checked before the workspace id. In the "WS"/"../n" case both are invalid, yet
// the node id's text is the one expected. An empty id fails on size, while spaces, slashes or dots
// and upper case fail on characters.
TEST_F(DocumentCommands, InvalidIdsAreRefusedWithTheNodeIdFirstAndCreateNothing) {
  struct Case {
    const char* workspace_id;
    const char* node_id;
    const char* text;
  };
  const Case cases[] = {
      {"ws-1", "a b", "id de nota inválido (caracteres): a b"},
      {"ws-1", "", "id de nota inválido (tamanho): "},
      {"WS", "n-1", "id de workspace inválido (caracteres): WS"},
      {"WS", "../n", "id de nota inválido (caracteres): ../n"},
  };
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      Json args = {{"workspaceId", c.workspace_id}, {"nodeId", c.node_id}};
      expect_rejected(kind.read, args, c.text);
      expect_rejected(kind.remove, args, c.text);
      // Only the write is given content, so the same ids are rejected the same way with and
      // without it.
      args["content"] = "x";
      expect_rejected(kind.write, args, c.text);
    }
    // Every rejection happens before any folder is made, so not even the data root exists
    // afterwards.
    EXPECT_FALSE(on_disk(root())) << kind.word;
  }
}

// A non-empty directory at the target path makes write, read and delete all fail. The hash of
// "lost?" is still recorded even though the write failed.
TEST_F(DocumentCommands, AFailedWriteGivesItsTextAndKeepsTheRecordedHash) {
  for (const Kind& kind : kinds) {
    fs::create_directories(file_of(kind, "n-1") / "inner");
    EntryAnswer answer = run(kind.write, with_content("n-1", "lost?"));
    ASSERT_FALSE(answer.resolved) << kind.word;
    // Each error text is "<verb> <word> <id>: " followed by a system reason. Only the read's
    // reason is pinned exactly. The others are only required to be non-empty after the prefix.
    const std::string prefix = std::string("escrever ") + kind.word + " n-1: ";
    EXPECT_THAT(answer.value.get<std::string>(), StartsWith(prefix));
    EXPECT_GT(answer.value.get<std::string>().size(), prefix.size());
    EXPECT_EQ(notes->recorded(file_of(kind, "n-1").string()), content_hash("lost?")) << kind.word;

    EntryAnswer read = run(kind.read, ids("n-1"));
    ASSERT_FALSE(read.resolved);
    EXPECT_EQ(read.value, Json(std::string("ler ") + kind.word + " n-1: Is a directory"));

    EntryAnswer removal = run(kind.remove, ids("n-1"));
    ASSERT_FALSE(removal.resolved);
    EXPECT_THAT(removal.value.get<std::string>(), StartsWith(std::string("apagar ") + kind.word + " n-1: "));
    // The failed delete leaves the directory and its child in place.
    EXPECT_TRUE(on_disk(file_of(kind, "n-1") / "inner"));
  }
}

// A file holding bytes that are not valid UTF-8 is written directly, bypassing the store. Reading
// it then rejects with the stream's message after the usual prefix.
TEST_F(DocumentCommands, ReadOfTextThatIsNotUtf8Fails) {
  for (const Kind& kind : kinds) {
    write_file(file_of(kind, "n-1"), "\xFE\xFF");
    expect_rejected(kind.read, ids("n-1"),
                    std::string("ler ") + kind.word + " n-1: stream did not contain valid UTF-8");
  }
}

// A longer text written outside the store is replaced completely, with no tail of the old text
// left behind.
TEST_F(DocumentCommands, WriteReplacesAnExistingFileWithoutLeftovers) {
  const Kind& note = kinds[0];
  write_file(file_of(note, "n-1"), "an earlier, much longer text written by an agent");
  ASSERT_TRUE(run(note.write, with_content("n-1", "short")).resolved);
  EXPECT_EQ(read_file(file_of(note, "n-1")), "short");
}

// The call is built by hand because the fixture's run() would catch the throw. With a registry
// that has no NotesState, the entry throws CommandDecodeError instead of answering, and nothing is
// created.
TEST_F(DocumentCommands, WriteNeedsTheNotesState) {
  StateRegistry empty;
  CommandAnswer ignored([](bool, const Json&) {});
  CommandCall call{"write_note", with_content("n-1", "x"), ignored};
  CommandContext context(sink, empty, call);
  EXPECT_THROW(write_note_entry.run(context), CommandDecodeError);
  EXPECT_FALSE(on_disk(root()));
}

}  // namespace
}  // namespace nalvo::testing
