// One family of three procedures, set up per kind with its resolver and its word for messages.
#include "store/node_documents.hpp"

#include <filesystem>
#include <system_error>

#include "common/display_path.hpp"
#include "store/data_paths.hpp"
#include "store/text_files.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

// What sets one kind apart: the function that turns a workspace id and node id into the file's
// path, and the word that names the kind in failure messages. An error from resolve is passed back
// unchanged by each procedure below.
struct DocumentKind {
  Result<fs::path> (*resolve)(std::string_view workspace_id, std::string_view node_id);
  const char* word;
};

// The three kinds; each public function below passes one of these, so a further kind is one
// resolver, one word and three wrappers like those below.
const DocumentKind note_kind{note_path, "nota"};
const DocumentKind html_kind{html_path, "html"};
const DocumentKind diagram_kind{diagram_path, "diagrama"};

// Builds the message from the verb, the kind's word, the node id and the system's text. For
// example, "ler", the html kind, node "n1" and "Permission denied" give "ler html n1: Permission
// denied".
std::string failure(const char* verb, const DocumentKind& kind, std::string_view node_id, const std::string& why) {
  return std::string(verb) + " " + kind.word + " " + std::string(node_id) + ": " + why;
}

// The hash goes in before the file is written, so the watcher already knows this content.
Status write_document(const DocumentKind& kind, NotesState& notes, std::string_view workspace_id,
                      std::string_view node_id, std::string_view content) {
  // A path that cannot be resolved fails before anything is recorded.
  auto path = kind.resolve(workspace_id, node_id);
  if (!path) return std::move(path).take_error();
  // The key is the display_path text of the resolved path, so a later is_own_write lookup matches
  // only if it builds its key the same way.
  notes.record(display_path(*path), content);
  if (auto written = write_text_file(*path, content); !written)
    return fail(failure("escrever", kind, node_id, written.error()));
  return {};
}

// Answers three outcomes: an error, an empty optional when nothing is at the path, or the file's
// whole text.
Result<std::optional<std::string>> read_document(const DocumentKind& kind, std::string_view workspace_id,
                                                 std::string_view node_id) {
  auto path = kind.resolve(workspace_id, node_id);
  if (!path) return std::move(path).take_error();
  // A missing file is not an error. Because path_exists counts any failure to get metadata as
  // missing, a path that cannot be examined also reads as no document, not as a failure.
  if (!path_exists(*path)) return std::optional<std::string>();
  auto content = read_text_file(*path);
  if (!content) return fail(failure("ler", kind, node_id, content.error()));
  return std::optional<std::string>(std::move(content).value());
}

// Deleting what is not there succeeds, so a repeated delete is harmless. remove_file unlinks only,
// so a folder at the path makes this fail rather than be removed.
Status delete_document(const DocumentKind& kind, std::string_view workspace_id, std::string_view node_id) {
  auto path = kind.resolve(workspace_id, node_id);
  if (!path) return std::move(path).take_error();
  if (!path_exists(*path)) return {};
  if (auto removed = remove_file(*path); !removed) return fail(failure("apagar", kind, node_id, removed.error()));
  return {};
}

}  // namespace

// Each public function only picks its kind and forwards. Only the write functions take the
// NotesState; read and delete never touch it.
Status write_note(NotesState& notes, std::string_view workspace_id, std::string_view node_id,
                  std::string_view content) {
  return write_document(note_kind, notes, workspace_id, node_id, content);
}
Result<std::optional<std::string>> read_note(std::string_view workspace_id, std::string_view node_id) {
  return read_document(note_kind, workspace_id, node_id);
}
Status delete_note(std::string_view workspace_id, std::string_view node_id) {
  return delete_document(note_kind, workspace_id, node_id);
}

Status write_html(NotesState& notes, std::string_view workspace_id, std::string_view node_id,
                  std::string_view content) {
  return write_document(html_kind, notes, workspace_id, node_id, content);
}
Result<std::optional<std::string>> read_html(std::string_view workspace_id, std::string_view node_id) {
  return read_document(html_kind, workspace_id, node_id);
}
Status delete_html(std::string_view workspace_id, std::string_view node_id) {
  return delete_document(html_kind, workspace_id, node_id);
}

Status write_diagram(NotesState& notes, std::string_view workspace_id, std::string_view node_id,
                     std::string_view content) {
  return write_document(diagram_kind, notes, workspace_id, node_id, content);
}
Result<std::optional<std::string>> read_diagram(std::string_view workspace_id, std::string_view node_id) {
  return read_document(diagram_kind, workspace_id, node_id);
}
Status delete_diagram(std::string_view workspace_id, std::string_view node_id) {
  return delete_document(diagram_kind, workspace_id, node_id);
}

}  // namespace nalvo::store
