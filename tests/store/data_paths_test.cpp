// The id rules and the path resolvers: bounds in bytes, which id is reported, what gets created.
#include "store/data_paths.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "support/temp_home.hpp"

namespace nalvo::store {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;
using nalvo::testing::TempHome;

std::string repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// One id and the fault its check should report.
struct IdCase {
  std::string id;
  const char* fault;  // nullptr when the id passes, else "tamanho" or "caracteres"
};

// Builds the message the checks give, e.g. "id de nota inválido (tamanho): " followed by the id.
std::string expected_text(const char* what, const IdCase& c) {
  return std::string(what) + " inválido (" + c.fault + "): " + c.id;
}

// Node ids take 1 to 80 bytes, measured in bytes, and letters of both cases, digits, "-" and "_".
// Forty "ç" are 80 bytes, so the length passes and the characters fail; forty-one are 82 bytes and
// report length, which is checked first.
TEST(NodeIdRule, BoundsAndBytes) {
  const IdCase cases[] = {
      {"a", nullptr},
      {"term-lx2k3f-a9zq", nullptr},
      {"Ab-_9", nullptr},  // upper case and "_" pass as a node id
      {repeat("a", 80), nullptr},
      {repeat("a", 81), "tamanho"},
      {"", "tamanho"},
      {"ç", "caracteres"},
      {repeat("ç", 40), "caracteres"},  // 80 bytes: the length passes, the bytes do not
      {repeat("ç", 41), "tamanho"},     // 82 bytes
      {"..", "caracteres"},
      {"a.b", "caracteres"},
      {"a/b", "caracteres"},
      {"a\\b", "caracteres"},
      {"a b", "caracteres"},
      {std::string("a\0b", 3), "caracteres"},
  };
  // A failing id stops the test at once, since its error text would be meaningless otherwise.
  for (const IdCase& c : cases) {
    Status status = check_node_id(c.id);
    if (!c.fault) {
      EXPECT_TRUE(status) << c.id << ": " << status.error();
    } else {
      ASSERT_FALSE(status) << c.id;
      EXPECT_EQ(status.error(), expected_text("id de nota", c));
    }
  }
}

// Workspace ids are stricter: 1 to 64 bytes, and "Ab-_9", "ws-A" and "ws_1" all fail, so upper
// case and "_" are refused while lower-case letters, digits and "-" pass.
TEST(WorkspaceIdRule, BoundsAndBytes) {
  const IdCase cases[] = {
      {"ws-lx2k3f-abcd1234", nullptr},
      {"0", nullptr},
      {repeat("w", 64), nullptr},
      {repeat("w", 65), "tamanho"},
      {"", "tamanho"},
      {"Ab-_9", "caracteres"},
      {"ws-A", "caracteres"},
      {"ws_1", "caracteres"},
      {"ç", "caracteres"},
      {"..", "caracteres"},
      {"a.b", "caracteres"},
      {"a/b", "caracteres"},
      {"a\\b", "caracteres"},
  };
  for (const IdCase& c : cases) {
    Status status = check_workspace_id(c.id);
    if (!c.fault) {
      EXPECT_TRUE(status) << c.id << ": " << status.error();
    } else {
      ASSERT_FALSE(status) << c.id;
      EXPECT_EQ(status.error(), expected_text("id de workspace", c));
    }
  }
}

using DocumentResolver = Result<fs::path> (*)(std::string_view, std::string_view);

// One document resolver with the folder it uses below the data folder, the ending of its file, the
// prefix of its folder creation error, and the matching DocumentKind for WorkspaceDocuments.
struct DocumentCase {
  const char* name;
  DocumentResolver resolve;
  const char* folder;
  const char* ending;
  const char* message;
  DocumentKind kind;
};

const DocumentCase document_cases[] = {
    {"note_path", note_path, "notes", ".md", "criar dir de notas: ", DocumentKind::note},
    {"html_path", html_path, "html", ".html", "criar dir de html: ", DocumentKind::html},
    {"diagram_path", diagram_path, "diagrams", ".diagram.json", "criar dir de diagramas: ", DocumentKind::diagram},
};

// Each resolver makes data_root/folder/ws-1 but leaves the file itself for its writer.
TEST(DocumentResolvers, CreateTheWorkspaceFolderButNotTheFile) {
  for (const DocumentCase& c : document_cases) {
    // A new TempHome per case keeps folders from earlier cases out of the check.
    TempHome home;
    auto path = c.resolve("ws-1", "node-1");
    ASSERT_TRUE(path) << c.name << ": " << path.error();
    EXPECT_EQ(*path, home.data_root() / c.folder / "ws-1" / (std::string("node-1") + c.ending)) << c.name;
    EXPECT_TRUE(fs::is_directory(path->parent_path())) << c.name;
    EXPECT_FALSE(fs::exists(*path)) << c.name;
  }
}

// The node id is checked before the workspace id: with "WS" and ".." both bad, the node id is the
// one reported, and both checks come before anything is created.
TEST(DocumentResolvers, InvalidIdsCreateNothingAndTheNodeIdIsReportedFirst) {
  struct IdPair {
    const char* workspace_id;
    const char* node_id;
    const char* text;
  };
  const IdPair pairs[] = {
      {"ws-1", "a b", "id de nota inválido (caracteres): a b"},
      {"WS", "node-1", "id de workspace inválido (caracteres): WS"},
      {"WS", "..", "id de nota inválido (caracteres): .."},
      {"", "", "id de nota inválido (tamanho): "},
  };
  // Every pair is run against every resolver, each in a fresh home.
  for (const DocumentCase& c : document_cases) {
    for (const IdPair& pair : pairs) {
      TempHome home;
      auto path = c.resolve(pair.workspace_id, pair.node_id);
      ASSERT_FALSE(path) << c.name;
      EXPECT_EQ(path.error(), pair.text) << c.name;
      EXPECT_FALSE(fs::exists(home.data_root())) << c.name << " created .nalvo";
    }
  }
}

// Sixteen threads create the same workspace folder at once; none may fail, so finding the folder
// already made by another thread must count as success.
TEST(DocumentResolvers, ConcurrentCallsAllCreateTheSameFolders) {
  TempHome home;
  std::vector<std::thread> threads;
  std::vector<std::string> errors(16);
  for (std::size_t i = 0; i < errors.size(); ++i) {
    threads.emplace_back([&errors, i] {
      auto path = note_path("ws-race", "node-" + std::to_string(i));
      if (!path) errors[i] = path.error();
    });
  }
  for (auto& thread : threads) thread.join();
  // An error slot left empty means that thread's resolver succeeded.
  for (const std::string& error : errors) EXPECT_EQ(error, "");
  EXPECT_TRUE(fs::is_directory(home.data_root() / "notes" / "ws-race"));
}

// Many documents at once give what the single resolvers give, with any error as a refusal.
TEST(WorkspaceDocuments, AppendWhatTheSingleResolversGive) {
  // A valid pair, a bad node id, a bad workspace id, an empty node id and "n_2", which passes
  // because "_" is allowed in node ids.
  const std::pair<const char*, const char*> pairs[] = {
      {"ws-1", "node-1"}, {"ws-1", "a b"}, {"WS", "node-1"}, {"ws-1", ""}, {"ws-1", "n_2"},
  };
  for (const DocumentCase& c : document_cases) {
    for (const auto& [workspace_id, node_id] : pairs) {
      SCOPED_TRACE(std::string(c.name) + " " + workspace_id + " " + node_id);
      TempHome home;
      WorkspaceDocuments documents(workspace_id);
      std::string out = "before|";
      // A success appends the path text to `out`; a refusal leaves `out` as it was.
      const bool appended = documents.append_display_path(out, c.kind, node_id);
      // Measured before the single resolver runs, since that resolver may create the data folder
      // itself.
      const bool made_folder = fs::exists(home.data_root());
      auto single = c.resolve(workspace_id, node_id);
      EXPECT_EQ(appended, static_cast<bool>(single));
      EXPECT_EQ(out, single ? "before|" + single->string() : "before|");
      // A refused pair must not have created even the data folder.
      if (!single) EXPECT_FALSE(made_folder);
    }
  }
}

// A plain file named notes blocks the notes folder, so every note is refused while other kinds
// still work.
TEST(WorkspaceDocuments, AFolderThatCannotBeMadeRefusesEveryDocumentOfItsKind) {
  TempHome home;
  nalvo::testing::write_file(home.data_root() / "notes", "not a folder");
  WorkspaceDocuments documents("ws-1");
  std::string out;
  EXPECT_FALSE(documents.append_display_path(out, DocumentKind::note, "n-1"));
  EXPECT_FALSE(documents.append_display_path(out, DocumentKind::note, "n-2"));
  // The refused notes appended nothing, so `out` holds only the html path.
  EXPECT_TRUE(documents.append_display_path(out, DocumentKind::html, "h-1"));
  EXPECT_EQ(out, (home.data_root() / "html" / "ws-1" / "h-1.html").string());
}

// Unlike the document resolvers, memory_dir reports the workspace id first when both are bad.
TEST(MemoryDir, ChecksTheWorkspaceIdFirstAndCreatesOnlyTheDataFolder) {
  TempHome home;
  auto both_bad = memory_dir("WS", "a/b");
  ASSERT_FALSE(both_bad);
  EXPECT_EQ(both_bad.error(), "id de workspace inválido (caracteres): WS");
  auto node_bad = memory_dir("ws-1", "a.b");
  ASSERT_FALSE(node_bad);
  EXPECT_EQ(node_bad.error(), "id de nota inválido (caracteres): a.b");
  EXPECT_FALSE(fs::exists(home.data_root()));

  // A valid pair makes the data folder but not the memory folders below it.
  auto path = memory_dir("ws-1", "term-1");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, home.data_root() / "memory" / "ws-1" / "term-1");
  EXPECT_TRUE(fs::is_directory(home.data_root()));
  EXPECT_FALSE(fs::exists(home.data_root() / "memory"));
}

// A workspace id with ".json" fails on its characters, so the file name cannot be passed as the
// id.
TEST(WorkspaceFilePath, ChecksTheIdBeforeCreatingTheFolders) {
  TempHome home;
  auto bad = workspace_file_path("ws-1.json");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "id de workspace inválido (caracteres): ws-1.json");
  EXPECT_FALSE(fs::exists(home.data_root()));

  auto path = workspace_file_path("ws-1");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, home.data_root() / "workspaces" / "ws-1.json");
  EXPECT_TRUE(fs::is_directory(home.data_root() / "workspaces"));
  EXPECT_FALSE(fs::exists(*path));
}

// USERPROFILE wins over HOME, and the data folder goes only below it.
TEST(DataRoot, PrefersUserProfileOverHome) {
  TempHome home;
  const fs::path profile = home.path() / "profile";
  fs::create_directories(profile);
  setenv("USERPROFILE", profile.c_str(), 1);  // TempHome restores it
  auto root = data_root();
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(*root, profile / ".nalvo");
  EXPECT_TRUE(fs::is_directory(profile / ".nalvo"));
  EXPECT_FALSE(fs::exists(home.data_root()));
}

// Missing parents of the data folder are created along with it.
TEST(DataRoot, CreatesMissingParents) {
  TempHome home;
  const fs::path deep = home.path() / "a" / "b";
  setenv("HOME", deep.c_str(), 1);
  auto root = data_root();
  ASSERT_TRUE(root) << root.error();
  EXPECT_TRUE(fs::is_directory(deep / ".nalvo"));
}

// Neither home variable set gives a fixed message, and the resolvers built on the data folder
// report the same text.
TEST(DataRoot, FailsWithoutAnyHomeVariable) {
  TempHome home;
  unsetenv("HOME");
  auto root = data_root();
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error(), "Variável de ambiente USERPROFILE/HOME não encontrada");
  auto note = note_path("ws-1", "n");
  ASSERT_FALSE(note);
  EXPECT_EQ(note.error(), "Variável de ambiente USERPROFILE/HOME não encontrada");
}

// HOME pointing at a plain file makes creation fail; the message adds the system's text after the
// prefix, as the length check shows.
TEST(DataRoot, ReportsTheSystemTextWhenItCannotBeCreated) {
  TempHome home;
  nalvo::testing::write_file(home.path() / "plain-file", "x");
  setenv("HOME", (home.path() / "plain-file").c_str(), 1);
  auto root = data_root();
  ASSERT_FALSE(root);
  EXPECT_THAT(root.error(), StartsWith("Falha ao criar diretório .nalvo: "));
  EXPECT_GT(root.error().size(), std::string("Falha ao criar diretório .nalvo: ").size());
}

// A plain file named .nalvo passes as the data folder because it exists, and the failure shows up
// only when a folder below it is created.
TEST(DataRoot, AFileNamedNalvoCountsAsPresentAndTheNextFolderFails) {
  TempHome home;
  nalvo::testing::write_file(home.data_root(), "not a folder");
  // data_root returns the existing path as is, without checking that it is a folder.
  auto root = data_root();
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(*root, home.data_root());

  // Each folder below the data folder fails with its own prefix, and the file .nalvo keeps its
  // content.
  auto workspaces = workspaces_dir();
  ASSERT_FALSE(workspaces);
  EXPECT_THAT(workspaces.error(), StartsWith("Falha ao criar diretório workspaces: "));
  for (const DocumentCase& c : document_cases) {
    auto path = c.resolve("ws-1", "n");
    ASSERT_FALSE(path) << c.name;
    EXPECT_THAT(path.error(), StartsWith(c.message)) << c.name;
    EXPECT_GT(path.error().size(), std::string(c.message).size()) << c.name;
  }
  EXPECT_EQ(nalvo::testing::read_file(home.data_root()), "not a folder");
}

}  // namespace
}  // namespace nalvo::store
