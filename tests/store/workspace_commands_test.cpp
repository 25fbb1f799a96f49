// The workspace, profile and legacy commands driven through their entries: answers, files, log lines.
#include <gtest/gtest.h>

#include "store/store_fixture.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;

using WorkspaceCommands = StoreTest;

TEST_F(WorkspaceCommands, IndexOnAnEmptyHomeIsNullThenRoundTrips) {
  EntryAnswer missing = run(list_workspaces_entry);
  ASSERT_TRUE(missing.resolved);
  // A missing index resolves to null rather than rejecting.
  EXPECT_EQ(missing.value, Json(nullptr));
  const fs::path index = root() / "workspaces" / "index.json";
  EXPECT_EQ(missing.out, "[list_workspaces] índice ainda não existe: " + index.string() + "\n");
  // Even the read that finds no index leaves the workspaces folder created.
  EXPECT_TRUE(fs::is_directory(root() / "workspaces"));

  // An empty content is still written; the write answers null and logs zero bytes.
  EntryAnswer empty = run(write_workspace_index_entry, {{"content", ""}});
  ASSERT_TRUE(empty.resolved);
  EXPECT_EQ(empty.value, Json(nullptr));
  EXPECT_EQ(empty.out, "[write_workspace_index] gravado 0 bytes\n");
  EntryAnswer read_empty = run(list_workspaces_entry);
  EXPECT_EQ(read_empty.value, Json(""));  // an empty index is a text, not null
  EXPECT_EQ(read_empty.out, "[list_workspaces] lido 0 bytes\n");

  // The index is stored as text and never parsed, so invalid JSON with non-ASCII letters
  // round-trips verbatim.
  const std::string not_json = "{ not json ção";
  run(write_workspace_index_entry, {{"content", not_json}});
  EntryAnswer read = run(list_workspaces_entry);
  EXPECT_EQ(read.value, Json(not_json));
  // The log counts bytes, not letters: "ç" and "ã" take two bytes each, so this 14-letter text
  // logs "lido 16 bytes".
  EXPECT_EQ(read.out, "[list_workspaces] lido " + std::to_string(not_json.size()) + " bytes\n");
}

TEST_F(WorkspaceCommands, WorkspaceFileRoundTripAndDelete) {
  const fs::path file = root() / "workspaces" / "ws-abc.json";
  EntryAnswer missing = run(read_workspace_entry, {{"id", "ws-abc"}});
  ASSERT_TRUE(missing.resolved);
  EXPECT_EQ(missing.value, Json(nullptr));
  EXPECT_EQ(missing.out, "[read_workspace:ws-abc] arquivo não existe: " + file.string() + "\n");

  EntryAnswer written = run(write_workspace_entry, {{"id", "ws-abc"}, {"content", "{\"nodes\":[]}"}});
  ASSERT_TRUE(written.resolved);
  // The content {"nodes":[]} is 12 bytes.
  EXPECT_EQ(written.out, "[write_workspace:ws-abc] gravado 12 bytes\n");
  EXPECT_EQ(read_file(file), "{\"nodes\":[]}");

  EntryAnswer read = run(read_workspace_entry, {{"id", "ws-abc"}});
  EXPECT_EQ(read.value, Json("{\"nodes\":[]}"));
  EXPECT_EQ(read.out, "[read_workspace:ws-abc] lido 12 bytes\n");

  EntryAnswer removed = run(delete_workspace_file_entry, {{"id", "ws-abc"}});
  ASSERT_TRUE(removed.resolved);
  EXPECT_EQ(removed.out, "[delete_workspace_file:ws-abc] removido\n");
  EXPECT_FALSE(on_disk(file));

  // Deleting an absent file still resolves to null but logs nothing, so the delete can be
  // repeated.
  EntryAnswer again = run(delete_workspace_file_entry, {{"id", "ws-abc"}});
  ASSERT_TRUE(again.resolved);
  EXPECT_EQ(again.value, Json(nullptr));
  EXPECT_EQ(again.out, "");
}

TEST_F(WorkspaceCommands, InvalidWorkspaceIdsAreRefusedAndCreateNothing) {
  struct Case {
    const CommandEntry& entry;
    Json args;
    const char* text;
  };
  // An uppercase letter, "../" and "_" fail the character check; the empty id fails the length
  // check instead.
  const Case cases[] = {
      {read_workspace_entry, {{"id", "Ws-1"}}, "id de workspace inválido (caracteres): Ws-1"},
      {write_workspace_entry, {{"id", "../x"}, {"content", "x"}}, "id de workspace inválido (caracteres): ../x"},
      {delete_workspace_file_entry, {{"id", ""}}, "id de workspace inválido (tamanho): "},
      {delete_workspace_data_entry, {{"workspaceId", "ws_1"}}, "id de workspace inválido (caracteres): ws_1"},
  };
  for (const Case& c : cases) {
    expect_rejected(c.entry, c.args, c.text);
    // Validation comes before any folder is made, so not even the root exists after a refusal.
    EXPECT_FALSE(on_disk(root())) << c.entry.name;
  }
}

TEST_F(WorkspaceCommands, DeleteWorkspaceDataRemovesMemoryNotesAndSessionsOnly) {
  // Data of four kinds for ws-1, plus a note of ws-2 that must survive.
  write_file(root() / "memory" / "ws-1" / "term-1" / "MEMORY.md", "m");
  write_file(root() / "notes" / "ws-1" / "n.md", "n");
  write_file(root() / "html" / "ws-1" / "h.html", "h");
  write_file(root() / "diagrams" / "ws-1" / "d.diagram.json", "d");
  write_file(root() / "notes" / "ws-2" / "other.md", "other workspace");

  EntryAnswer answer = run(delete_workspace_data_entry, {{"workspaceId", "ws-1"}});
  ASSERT_TRUE(answer.resolved);
  EXPECT_EQ(answer.value, Json(nullptr));
  // Only memory and notes are removed here; sessions has no folder yet, so it gets no log line.
  EXPECT_EQ(answer.out,
            "[delete_workspace_data:ws-1] memory removido\n"
            "[delete_workspace_data:ws-1] notes removido\n");
  EXPECT_FALSE(on_disk(root() / "memory" / "ws-1"));
  EXPECT_FALSE(on_disk(root() / "notes" / "ws-1"));
  // Only the workspace's own subfolder goes; the parent memory folder stays.
  EXPECT_TRUE(on_disk(root() / "memory"));
  // html and diagrams of the same workspace are not touched by this command.
  EXPECT_TRUE(on_disk(root() / "html" / "ws-1" / "h.html"));
  EXPECT_TRUE(on_disk(root() / "diagrams" / "ws-1" / "d.diagram.json"));
  EXPECT_TRUE(on_disk(root() / "notes" / "ws-2" / "other.md"));

  write_file(root() / "sessions" / "ws-1" / "s", "s");
  EntryAnswer sessions = run(delete_workspace_data_entry, {{"workspaceId", "ws-1"}});
  // The second run logs only sessions, since memory and notes of ws-1 are already gone.
  EXPECT_EQ(sessions.out, "[delete_workspace_data:ws-1] sessions removido\n");
  EXPECT_FALSE(on_disk(root() / "sessions" / "ws-1"));
}

TEST_F(WorkspaceCommands, LegacyFileIsReadThenArchivedOverAnOlderArchive) {
  // Without a legacy file the read resolves to null and logs nothing.
  EntryAnswer none = run(read_legacy_workspace_entry);
  ASSERT_TRUE(none.resolved);
  EXPECT_EQ(none.value, Json(nullptr));
  EXPECT_EQ(none.out, "");
  // Archiving with no legacy file is a silent no-op.
  EntryAnswer nothing_to_archive = run(archive_legacy_workspace_entry);
  ASSERT_TRUE(nothing_to_archive.resolved);
  EXPECT_EQ(nothing_to_archive.out, "");

  const fs::path legacy = root() / "workspace.json";
  const fs::path archived = root() / "workspace.json.migrated";
  write_file(legacy, "newer");
  // An older archive is already in place; archiving replaces it with the newer legacy text.
  write_file(archived, "older archive");
  EntryAnswer read = run(read_legacy_workspace_entry);
  EXPECT_EQ(read.value, Json("newer"));
  EXPECT_EQ(read.out, "[read_legacy_workspace] lido 5 bytes\n");

  EntryAnswer archive = run(archive_legacy_workspace_entry);
  ASSERT_TRUE(archive.resolved);
  EXPECT_EQ(archive.out, "[archive_legacy_workspace] " + legacy.string() + " -> " + archived.string() + "\n");
  EXPECT_FALSE(on_disk(legacy));
  EXPECT_EQ(read_file(archived), "newer");

  // With the legacy file gone, a second archive leaves the archive as it was.
  EntryAnswer second = run(archive_legacy_workspace_entry);
  ASSERT_TRUE(second.resolved);
  EXPECT_EQ(read_file(archived), "newer");
}

TEST_F(WorkspaceCommands, ArchiveThatCannotRenameGivesItsTextAndKeepsTheOldFile) {
  // Only a file is cleared away before the rename: a folder in the way, even an empty one, stays.
  const fs::path archived = root() / "workspace.json.migrated";
  // First a non-empty folder (a file inside the archive path), then the archive path as an empty
  // folder.
  const fs::path blockers[] = {archived / "blocker", archived};
  for (const fs::path& blocker : blockers) {
    // Each round starts with no archive and a fresh legacy file.
    fs::remove_all(archived);
    write_file(root() / "workspace.json", "legacy");
    if (blocker == archived) fs::create_directories(archived);
    else write_file(blocker, "a folder in the way");
    EntryAnswer answer = run(archive_legacy_workspace_entry);
    ASSERT_FALSE(answer.resolved) << blocker;
    // Only the prefix is checked, because the system's error text follows it.
    EXPECT_EQ(answer.value.get<std::string>().rfind("Falha ao arquivar workspace.json legado: ", 0), 0u);
    EXPECT_EQ(answer.out, "");
    // The failed archive logs nothing and leaves the legacy file in place.
    EXPECT_EQ(read_file(root() / "workspace.json"), "legacy");
    EXPECT_TRUE(fs::is_directory(archived)) << blocker;
  }
}

TEST_F(WorkspaceCommands, ProfilesRoundTrip) {
  const fs::path profiles = root() / "profiles.json";
  EntryAnswer missing = run(read_profiles_entry);
  ASSERT_TRUE(missing.resolved);
  EXPECT_EQ(missing.value, Json(nullptr));
  EXPECT_EQ(missing.out, "[read_profiles] arquivo não existe ainda: " + profiles.string() + "\n");

  EntryAnswer written = run(write_profiles_entry, {{"content", "[1, 2]"}});
  ASSERT_TRUE(written.resolved);
  // "[1, 2]" is 6 bytes, and this log line also names the full path.
  EXPECT_EQ(written.out, "[write_profiles] gravado 6 bytes em " + profiles.string() + "\n");

  EntryAnswer read = run(read_profiles_entry);
  EXPECT_EQ(read.value, Json("[1, 2]"));
  EXPECT_EQ(read.out, "[read_profiles] lido 6 bytes de " + profiles.string() + "\n");
}

TEST_F(WorkspaceCommands, UnreadableAndUnwritableFilesGiveTheirTexts) {
  // Four different invalid sequences, one per file: a bare 0xFF, a cut-short lead byte, an
  // overlong form and a surrogate.
  write_file(root() / "workspaces" / "index.json", "\xFF");
  write_file(root() / "workspaces" / "ws-1.json", "\xC3");
  write_file(root() / "workspace.json", "\xC0\xAF");
  write_file(root() / "profiles.json", "\xED\xA0\x80");
  const std::string utf8 = "stream did not contain valid UTF-8";
  expect_rejected(list_workspaces_entry, Json::object(), "Falha ao ler index.json: " + utf8);
  expect_rejected(read_workspace_entry, {{"id", "ws-1"}}, "Falha ao ler workspace ws-1: " + utf8);
  expect_rejected(read_legacy_workspace_entry, Json::object(), "Falha ao ler workspace.json legado: " + utf8);
  expect_rejected(read_profiles_entry, Json::object(), "Falha ao ler profiles.json: " + utf8);

  // A folder where the file should be cannot be replaced by a file.
  fs::remove(root() / "workspaces" / "ws-1.json");
  // A folder with a child at the file's path, so it can be neither replaced nor removed as a file.
  fs::create_directories(root() / "workspaces" / "ws-1.json" / "x");
  EntryAnswer workspace = run(write_workspace_entry, {{"id", "ws-1"}, {"content", "x"}});
  ASSERT_FALSE(workspace.resolved);
  EXPECT_EQ(workspace.value.get<std::string>().rfind("Falha ao escrever workspace ws-1: ", 0), 0u);
  EXPECT_EQ(workspace.out, "");
  // Deleting fails too, with its own prefix, and the folder's child survives.
  EntryAnswer removal = run(delete_workspace_file_entry, {{"id", "ws-1"}});
  ASSERT_FALSE(removal.resolved);
  EXPECT_EQ(removal.value.get<std::string>().rfind("Falha ao apagar workspace ws-1: ", 0), 0u);
  EXPECT_TRUE(on_disk(root() / "workspaces" / "ws-1.json" / "x"));

  fs::remove(root() / "profiles.json");
  // The profiles file gets the same folder-in-the-way case.
  fs::create_directories(root() / "profiles.json" / "x");
  EntryAnswer profiles = run(write_profiles_entry, {{"content", "x"}});
  ASSERT_FALSE(profiles.resolved);
  EXPECT_EQ(profiles.value.get<std::string>().rfind("Falha ao escrever profiles.json: ", 0), 0u);
}

TEST_F(WorkspaceCommands, MissingTextArgumentsAreRejectedBeforeTheBody) {
  // A null content is refused before the command runs; the message names both the argument and the
  // command, and no folder is created.
  EntryAnswer answer = run(write_workspace_entry, {{"id", "ws-1"}, {"content", nullptr}});
  ASSERT_FALSE(answer.resolved);
  EXPECT_NE(answer.value.get<std::string>().find("content"), std::string::npos);
  EXPECT_NE(answer.value.get<std::string>().find("write_workspace"), std::string::npos);
  EXPECT_FALSE(on_disk(root()));
}

}  // namespace
}  // namespace nalvo::testing
