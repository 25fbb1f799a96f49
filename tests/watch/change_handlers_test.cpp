// The handlers called directly on real files: identifiers, payloads, log lines and own writes.
#include "watch/change_handlers.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/display_path.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_home.hpp"

namespace nalvo::watch {
namespace {

using testing::RecordingSink;
using Handler = void (*)(EventSink&, NotesState&, const std::filesystem::path&);

class ChangeHandlers : public ::testing::Test {
 protected:
  testing::TempHome home;
  RecordingSink sink;
  NotesState notes;
  std::filesystem::path root = home.data_root();
};

struct HandlerCase {
  const char* name;
  Handler handler;
  const char* path;  // below the home data folder
  const char* content;
  const char* event;    // empty: no event
  const char* payload;  // the payload as compact JSON, keys in order
  const char* log;      // the standard-output line
};

TEST_F(ChangeHandlers, ReportIdentifiersFromTheLayout) {
  const HandlerCase cases[] = {
      {"note", on_note_changed, "notes/ws-1/note-abc.md", "# Oi\n", "note-changed",
       R"({"workspace_id":"ws-1","node_id":"note-abc","content":"# Oi\n"})",
       "[notes-watcher] edição externa em note-abc -> note-changed\n"},
      {"note stem keeps inner dots", on_note_changed, "notes/ws-1/a.b.md", "x", "note-changed",
       R"({"workspace_id":"ws-1","node_id":"a.b","content":"x"})", "[notes-watcher] edição externa em a.b -> note-changed\n"},
      {"note directly in the root", on_note_changed, "notes/x.md", "", "note-changed",
       R"({"workspace_id":"notes","node_id":"x","content":""})", "[notes-watcher] edição externa em x -> note-changed\n"},
      {"note in a non-UTF-8 folder", on_note_changed, "notes/\xff/n.md", "y", "note-changed",
       R"({"workspace_id":null,"node_id":"n","content":"y"})", "[notes-watcher] edição externa em n -> note-changed\n"},
      {"note with a non-UTF-8 stem", on_note_changed, "notes/ws-1/\xfe.md", "y", "", "", ""},
      {"note not valid UTF-8", on_note_changed, "notes/ws-1/bad.md", "a\xc3(b", "", "", ""},
      {"note with an overlong form", on_note_changed, "notes/ws-1/bad.md", "\xc0\xaf", "", "", ""},
      {"html", on_html_changed, "html/ws-1/page-1.html", "<p>olá</p>", "html-changed",
       R"({"workspace_id":"ws-1","node_id":"page-1","content":"<p>olá</p>"})",
       "[html-watcher] edicao externa em page-1 -> html-changed\n"},
      {"diagram", on_diagram_changed, "diagrams/ws-1/flow.diagram.json", "{}", "diagram-changed",
       R"({"workspace_id":"ws-1","node_id":"flow","content":"{}"})",
       "[diagrams-watcher] edicao externa em flow -> diagram-changed\n"},
      {"diagram without a node id", on_diagram_changed, "diagrams/ws-1/.diagram.json", "{}", "", "", ""},
      {"memory index", on_memory_changed, "memory/ws-1/term-1/MEMORY.md", "m", "memory-changed",
       R"({"workspace_id":"ws-1","node_id":"term-1","slot":"memory","content":"m"})",
       "[memory-watcher] edicao externa em term-1/memory -> memory-changed\n"},
      {"memory project", on_memory_changed, "memory/ws-1/term-1/project.md", "p", "memory-changed",
       R"({"workspace_id":"ws-1","node_id":"term-1","slot":"project","content":"p"})",
       "[memory-watcher] edicao externa em term-1/project -> memory-changed\n"},
      {"memory feedback", on_memory_changed, "memory/ws-1/term-1/feedback.md", "f", "memory-changed",
       R"({"workspace_id":"ws-1","node_id":"term-1","slot":"feedback","content":"f"})",
       "[memory-watcher] edicao externa em term-1/feedback -> memory-changed\n"},
      {"memory user", on_memory_changed, "memory/ws-1/term-1/user.md", "u", "memory-changed",
       R"({"workspace_id":"ws-1","node_id":"term-1","slot":"user","content":"u"})",
       "[memory-watcher] edicao externa em term-1/user -> memory-changed\n"},
      {"memory in a non-UTF-8 workspace folder", on_memory_changed, "memory/\xff/term-1/user.md", "u",
       "memory-changed", R"({"workspace_id":null,"node_id":"term-1","slot":"user","content":"u"})",
       "[memory-watcher] edicao externa em term-1/user -> memory-changed\n"},
      {"memory slot names are case-sensitive", on_memory_changed, "memory/ws-1/term-1/memory.md", "m", "", "", ""},
      {"memory stem outside the four", on_memory_changed, "memory/ws-1/term-1/notes.md", "n", "", "", ""},
      {"memory in a non-UTF-8 node folder", on_memory_changed, "memory/ws-1/\xff/user.md", "u", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.clear();
    const auto path = root / c.path;
    testing::write_file(path, c.content);
    ::testing::internal::CaptureStdout();
    c.handler(sink, notes, path);
    const std::string logged = ::testing::internal::GetCapturedStdout();
    auto events = sink.events();
    EXPECT_EQ(logged, c.log);
    if (std::string(c.event).empty()) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, c.event);
    EXPECT_EQ(events[0].payload.dump(), c.payload);
  }
}

TEST_F(ChangeHandlers, MissingFilesFoldersAndPipesGiveNothing) {
  testing::write_file(root / "notes/ws-1/folder.md/inner.txt", "x");  // a folder named like a note
  on_note_changed(sink, notes, root / "notes/ws-1/folder.md");
  ASSERT_EQ(mkfifo((root / "notes/ws-1/pipe.md").c_str(), 0600), 0);  // read without waiting for a writer
  on_note_changed(sink, notes, root / "notes/ws-1/pipe.md");
  on_note_changed(sink, notes, root / "notes/ws-1/gone.md");
  on_memory_changed(sink, notes, root / "memory/ws-1/term-1/MEMORY.md");
  EXPECT_TRUE(sink.events().empty());
}

TEST_F(ChangeHandlers, OwnWritesAreSilentAndOutsideEditsAreNot) {
  const auto path = root / "notes/ws-1/n.md";
  notes.record(display_path(path), "mine");
  testing::write_file(path, "mine");
  ::testing::internal::CaptureStdout();
  on_note_changed(sink, notes, path);
  on_note_changed(sink, notes, path);  // the entry stays after a match
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(sink.events().empty());

  testing::write_file(path, "theirs");
  on_note_changed(sink, notes, path);
  on_note_changed(sink, notes, path);  // a second notification of the same save reports again
  auto events = sink.events_named("note-changed");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload["content"], "theirs");
  EXPECT_EQ(events[1].payload, events[0].payload);

  testing::write_file(path, "mine");  // back to exactly the last own write
  on_note_changed(sink, notes, path);
  EXPECT_EQ(sink.events().size(), 2u);
}

TEST_F(ChangeHandlers, OwnWriteMatchesOnlyItsOwnPath) {
  const auto mine = root / "memory/ws-1/term-1/user.md";
  const auto other = root / "memory/ws-1/term-2/user.md";
  notes.record(display_path(mine), "same");
  testing::write_file(mine, "same");
  testing::write_file(other, "same");
  on_memory_changed(sink, notes, mine);
  on_memory_changed(sink, notes, other);
  auto events = sink.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["node_id"], "term-2");
}

}  // namespace
}  // namespace nalvo::watch
