// The four data watchers on real folders: outside edits, own writes, renames, new subfolders, stopping.
#include "watch/folder_watcher.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>

#include "common/display_path.hpp"
#include "store/agent_memory.hpp"
#include "store/node_documents.hpp"
#include "store/text_files.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_home.hpp"
#include "watch/change_handlers.hpp"
#include "watch/file_filters.hpp"

namespace nalvo::watch {
namespace {

namespace fs = std::filesystem;
using testing::RecordedEvent;
using testing::RecordingSink;

// Events of one name for one node.
std::vector<RecordedEvent> for_node(const std::vector<RecordedEvent>& events, const std::string& name,
                                    const std::string& node_id) {
  std::vector<RecordedEvent> found;
  for (const auto& event : events)
    if (event.name == name && event.payload["node_id"] == node_id) found.push_back(event);
  return found;
}

class DataWatchers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Workspace folders that exist before the watchers start, as after an earlier run.
    for (const char* folder : {"notes/ws-a", "memory/ws-a/term-1", "diagrams/ws-a", "html/ws-a"})
      fs::create_directories(root / folder);
    watchers = start_data_watchers(sink, notes, root);
    ASSERT_EQ(watchers.size(), 4u);
  }

  bool wait_for_node(const std::string& name, const std::string& node_id) {
    return sink.wait_for([&](const auto& events) { return !for_node(events, name, node_id).empty(); });
  }

  // Writes a marker file into the same tree and waits for its event. One thread handles a tree's
  // notifications in order, so whatever the earlier changes caused has been emitted by then.
  void settle(const std::string& tree) {
    const std::string marker = "marker-" + std::to_string(++markers);
    if (tree == "notes") testing::write_file(root / "notes/ws-a" / (marker + ".md"), "m");
    if (tree == "memory") testing::write_file(root / "memory/ws-a" / marker / "user.md", "m");
    if (tree == "diagrams") testing::write_file(root / "diagrams/ws-a" / (marker + ".diagram.json"), "{}");
    if (tree == "html") testing::write_file(root / "html/ws-a" / (marker + ".html"), "m");
    const std::string event = tree == "notes"      ? "note-changed"
                              : tree == "memory"   ? "memory-changed"
                              : tree == "diagrams" ? "diagram-changed"
                                                   : "html-changed";
    ASSERT_TRUE(wait_for_node(event, marker)) << tree;
  }

  testing::TempHome home;
  fs::path root = home.data_root();
  RecordingSink sink;
  std::shared_ptr<NotesState> notes = std::make_shared<NotesState>();
  std::vector<std::unique_ptr<FolderWatcher>> watchers;
  int markers = 0;
};

TEST_F(DataWatchers, OutsideWriteGivesExactlyOneEvent) {
  testing::write_file(root / "notes/ws-a/note-1.md", "# Editado fora\n");
  ASSERT_TRUE(wait_for_node("note-changed", "note-1"));
  settle("notes");
  auto events = for_node(sink.events(), "note-changed", "note-1");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload.dump(), R"({"workspace_id":"ws-a","node_id":"note-1","content":"# Editado fora\n"})");
}

TEST_F(DataWatchers, OwnAtomicWriteGivesNone) {
  // What the writer does: record under the path's display text, write a temporary sibling, rename it over.
  const fs::path target = root / "notes/ws-a/note-own.md";
  notes->record(display_path(target), "escrito pelo app");
  const fs::path temporary = root / "notes/ws-a/.note-own.md.1-0.tmp";
  testing::write_file(temporary, "escrito pelo app");
  ASSERT_EQ(std::rename(temporary.c_str(), target.c_str()), 0);
  settle("notes");
  EXPECT_TRUE(for_node(sink.events(), "note-changed", "note-own").empty());

  testing::write_file(target, "depois editado fora");  // the same file edited afterwards is reported
  ASSERT_TRUE(wait_for_node("note-changed", "note-own"));
}

TEST_F(DataWatchers, StoreWritersAreRecognisedInEveryTree) {
  struct OwnWrite {
    const char* tree;
    const char* event;
    const char* node_id;
    std::function<Status()> write;
  };
  const OwnWrite writes[] = {
      {"notes", "note-changed", "n-old", [&] { return store::write_note(*notes, "ws-a", "n-old", "a"); }},
      // A new workspace folder: the watcher also scans it, and the scan must stay silent too.
      {"notes", "note-changed", "n-new", [&] { return store::write_note(*notes, "ws-fresh", "n-new", "b"); }},
      {"html", "html-changed", "h-1", [&] { return store::write_html(*notes, "ws-a", "h-1", "<p>c</p>"); }},
      {"diagrams", "diagram-changed", "d-1", [&] { return store::write_diagram(*notes, "ws-a", "d-1", "{}"); }},
      {"memory", "memory-changed", "term-1",
       [&] { return store::write_memory(*notes, "ws-a", "term-1", "project", "d"); }},
      {"memory", "memory-changed", "term-new",
       [&] { return store::write_memory(*notes, "ws-a", "term-new", "memory", "e"); }},
  };
  for (const auto& own : writes) {
    SCOPED_TRACE(own.node_id);
    auto written = own.write();
    ASSERT_TRUE(written) << written.error();
    settle(own.tree);
    EXPECT_TRUE(for_node(sink.events(), own.event, own.node_id).empty());
  }
}

TEST_F(DataWatchers, FileRenamedIntoPlaceIsReported) {
  testing::write_file(home.path() / "elsewhere/draft.md", "vindo de fora");
  ASSERT_EQ(std::rename((home.path() / "elsewhere/draft.md").c_str(), (root / "notes/ws-a/moved-in.md").c_str()), 0);
  testing::write_file(root / "notes/ws-a/draft.txt", "renomeado");
  ASSERT_EQ(std::rename((root / "notes/ws-a/draft.txt").c_str(), (root / "notes/ws-a/renamed.md").c_str()), 0);
  ASSERT_TRUE(wait_for_node("note-changed", "moved-in"));
  ASSERT_TRUE(wait_for_node("note-changed", "renamed"));
  EXPECT_EQ(for_node(sink.events(), "note-changed", "renamed")[0].payload["content"], "renomeado");
}

TEST_F(DataWatchers, UnmatchedNamesAndDeletionsGiveNone) {
  testing::write_file(root / "notes/ws-a/x.MD", "maiúsculas");
  testing::write_file(root / "notes/ws-a/.x.md.7-1.tmp", "temporário");
  testing::write_file(root / "notes/ws-a/doomed.md", "vai sumir");
  ASSERT_TRUE(wait_for_node("note-changed", "doomed"));
  fs::remove(root / "notes/ws-a/doomed.md");
  testing::write_file(root / "memory/ws-a/term-1/memory.md", "minúsculas");
  testing::write_file(root / "html/ws-a/p.HTML", "x");
  settle("notes");
  settle("memory");
  settle("html");
  std::vector<std::string> reported;
  for (const auto& event : sink.events()) {
    const auto node_id = event.payload["node_id"].get<std::string>();
    if (node_id.rfind("marker-", 0) != 0) reported.push_back(node_id);
  }
  EXPECT_EQ(reported, std::vector<std::string>{"doomed"});  // written once, its deletion silent
}

TEST_F(DataWatchers, MemorySlotEditGivesItsSlot) {
  testing::write_file(root / "memory/ws-a/term-1/feedback.md", "seja breve");
  ASSERT_TRUE(wait_for_node("memory-changed", "term-1"));
  auto events = for_node(sink.events(), "memory-changed", "term-1");
  EXPECT_EQ(events[0].payload.dump(),
            R"({"workspace_id":"ws-a","node_id":"term-1","slot":"feedback","content":"seja breve"})");
}

TEST_F(DataWatchers, FoldersCreatedAfterTheStartAreWatched) {
  // Created at once: the files may land before the new folders' watches are set.
  testing::write_file(root / "notes/ws-new/n-1.md", "novo workspace");
  testing::write_file(root / "memory/ws-b/term-9/MEMORY.md", "memória nova");
  testing::write_file(root / "diagrams/ws-b/deep/deeper/flow.diagram.json", "{}");
  ASSERT_TRUE(wait_for_node("note-changed", "n-1"));
  ASSERT_TRUE(wait_for_node("memory-changed", "term-9"));
  ASSERT_TRUE(wait_for_node("diagram-changed", "flow"));
  EXPECT_EQ(for_node(sink.events(), "note-changed", "n-1").back().payload["workspace_id"], "ws-new");
  EXPECT_EQ(for_node(sink.events(), "memory-changed", "term-9").back().payload.dump(),
            R"({"workspace_id":"ws-b","node_id":"term-9","slot":"memory","content":"memória nova"})");
  EXPECT_EQ(for_node(sink.events(), "diagram-changed", "flow").back().payload["workspace_id"], "deeper");

  // A later write into a new folder arrives through that folder's own watch.
  testing::write_file(root / "notes/ws-new/n-2.md", "depois");
  ASSERT_TRUE(wait_for_node("note-changed", "n-2"));
}

TEST_F(DataWatchers, FolderMovedIntoTheTreeIsWatchedAtItsNewPlace) {
  testing::write_file(home.path() / "outside/ws-m/n-out.md", "trazido");
  fs::rename(home.path() / "outside/ws-m", root / "notes/ws-m");
  ASSERT_TRUE(wait_for_node("note-changed", "n-out"));
  EXPECT_EQ(for_node(sink.events(), "note-changed", "n-out")[0].payload["workspace_id"], "ws-m");

  // Renamed inside the tree: later edits carry the new folder name, not the old one.
  fs::rename(root / "notes/ws-m", root / "notes/ws-r");
  testing::write_file(root / "notes/ws-r/n-after.md", "x");
  ASSERT_TRUE(wait_for_node("note-changed", "n-after"));
  EXPECT_EQ(for_node(sink.events(), "note-changed", "n-after").back().payload["workspace_id"], "ws-r");

  // Moved out of the tree, with a new folder of the same name in its place: a write in the old
  // folder must not be taken for a change of the new folder's file.
  fs::rename(root / "notes/ws-r", home.path() / "outside/ws-gone");
  testing::write_file(root / "notes/ws-r/n-same.md", "novo");
  ASSERT_TRUE(wait_for_node("note-changed", "n-same"));
  settle("notes");  // a fresh folder's file may come twice (its scan, then its own write): count after both
  const auto before = for_node(sink.events(), "note-changed", "n-same").size();
  testing::write_file(home.path() / "outside/ws-gone/n-same.md", "fora da árvore");
  settle("notes");
  EXPECT_EQ(for_node(sink.events(), "note-changed", "n-same").size(), before);
}

TEST_F(DataWatchers, DestroyingStopsTheThreadsPromptly) {
  auto stopped = std::async(std::launch::async, [&] { watchers.clear(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  sink.clear();
  testing::write_file(root / "notes/ws-a/after.md", "ninguém olha");
  EXPECT_TRUE(sink.events().empty());  // the threads are joined: nothing can emit any more
}

class StartWatcher : public ::testing::Test {
 protected:
  testing::TempHome home;
  RecordingSink sink;
  std::shared_ptr<NotesState> notes = std::make_shared<NotesState>();
};

TEST_F(StartWatcher, CreatesAMissingRootAndSaysWhatItWatches) {
  const fs::path folder = home.path() / "a/b/notes";
  ::testing::internal::CaptureStdout();
  auto watcher = start_watcher(sink, notes, folder, is_markdown_file, on_note_changed);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[file-watcher] observando " + folder.string() + "\n");
  ASSERT_NE(watcher, nullptr);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(StartWatcher, FollowsARootThatIsALinkButNoLinkBelowIt) {
  fs::create_directories(home.path() / "real-notes/ws-a");
  fs::create_directories(home.path() / "elsewhere");
  fs::create_directory_symlink(home.path() / "real-notes", home.path() / "notes");
  fs::create_directory_symlink(home.path() / "elsewhere", home.path() / "real-notes/ws-link");
  fs::create_directory_symlink(home.path() / "real-notes", home.path() / "real-notes/loop");
  auto watcher = start_watcher(sink, notes, home.path() / "notes", is_markdown_file, on_note_changed);
  ASSERT_NE(watcher, nullptr);
  testing::write_file(home.path() / "elsewhere/linked.md", "por um link");
  testing::write_file(home.path() / "real-notes/ws-a/n.md", "pela raiz");
  ASSERT_TRUE(sink.wait_for([](const auto& events) { return !events.empty(); }));
  auto events = sink.events();
  ASSERT_EQ(events.size(), 1u);  // the linked folder is not watched, and the loop did not hang the start
  EXPECT_EQ(events[0].payload.dump(), R"({"workspace_id":"ws-a","node_id":"n","content":"pela raiz"})");
}

TEST_F(StartWatcher, ReportsARootItCannotCreateOrWatch) {
  testing::write_file(home.path() / "plain-file", "x");
  fs::create_directory_symlink(home.path() / "gone", home.path() / "dangling");
  struct FailureCase {
    fs::path folder;
    std::string line_start;
  };
  const FailureCase cases[] = {
      {home.path() / "plain-file/notes", "[file-watcher] criar raiz " + (home.path() / "plain-file/notes").string() + ": "},
      {home.path() / "plain-file", "[file-watcher] observar " + (home.path() / "plain-file").string() + ": "},
      // A link to nothing is a missing root, which cannot be created in its place.
      {home.path() / "dangling", "[file-watcher] criar raiz " + (home.path() / "dangling").string() + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    ::testing::internal::CaptureStderr();
    auto watcher = start_watcher(sink, notes, c.folder, is_markdown_file, on_note_changed);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(watcher, nullptr);
    EXPECT_EQ(logged.rfind(c.line_start, 0), 0u) << logged;
    EXPECT_GT(logged.size(), c.line_start.size() + 1);  // the system's text follows
    EXPECT_EQ(logged.back(), '\n');
  }
}

TEST_F(StartWatcher, DataWatchersStartInOrderAndSkipOnlyTheFailedOne) {
  const fs::path root = home.data_root();
  testing::write_file(root / "diagrams", "a file where the folder should be");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  auto watchers = start_data_watchers(sink, notes, root);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  const std::string lines = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(watchers.size(), 3u);
  EXPECT_EQ(lines, "[file-watcher] observando " + (root / "notes").string() + "\n" +
                       "[file-watcher] observando " + (root / "memory").string() + "\n" +
                       "[file-watcher] observando " + (root / "html").string() + "\n");
  EXPECT_EQ(errors.rfind("[file-watcher] observar " + (root / "diagrams").string() + ": ", 0), 0u) << errors;
}

}  // namespace
}  // namespace nalvo::watch
