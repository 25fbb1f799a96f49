// The home data folder, its layout and the id rules every path below it passes first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nalvo::store {

// Node ids that name files: 1 to 80 bytes, each an ASCII letter, digit, "-" or "_".
Status check_node_id(std::string_view node_id);
// Workspace ids: 1 to 64 bytes, each a lower-case ASCII letter, digit or "-".
Status check_workspace_id(std::string_view workspace_id);

// $USERPROFILE (else $HOME) joined with ".nalvo", created with its parents when nothing is there.
Result<std::filesystem::path> data_root();
// data_root()/workspaces, created when missing.
Result<std::filesystem::path> workspaces_dir();
// workspaces/WS.json (workspace id checked first).
Result<std::filesystem::path> workspace_file_path(std::string_view workspace_id);

// notes/WS/NODE.md, html/WS/NODE.html, diagrams/WS/NODE.diagram.json: node id checked first,
// then the workspace id; the kind's workspace folder is created, the file is not.
Result<std::filesystem::path> note_path(std::string_view workspace_id, std::string_view node_id);
Result<std::filesystem::path> html_path(std::string_view workspace_id, std::string_view node_id);
Result<std::filesystem::path> diagram_path(std::string_view workspace_id, std::string_view node_id);

enum class DocumentKind { note, html, diagram };

// The documents of one workspace resolved as note_path, html_path and diagram_path do, for a caller
// that resolves many at once: the data root is found once and each kind's folder made once.
class WorkspaceDocuments {
 public:
  explicit WorkspaceDocuments(std::string workspace_id) : workspace_id_(std::move(workspace_id)) {}

  // Appends the document's display path to `out`; false, appending nothing, where the single
  // resolver would fail.
  bool append_display_path(std::string& out, DocumentKind kind, std::string_view node_id);

  // The kind's folder as display text with its separator, or nothing when it cannot be had;
  // found on first use. A document's display path is this, its node id, then `file_ending`.
  const std::optional<std::string>& folder_text(DocumentKind kind);
  static std::string_view file_ending(DocumentKind kind);

 private:

  std::string workspace_id_;
  std::optional<std::filesystem::path> root_;
  bool root_sought_ = false;
  std::optional<std::string> folders_[3];
  bool folders_sought_[3] = {};
};

// memory/WS/NODE: workspace id checked first, then the node id; only .nalvo is created.
Result<std::filesystem::path> memory_dir(std::string_view workspace_id, std::string_view node_id);

}  // namespace nalvo::store
