// Per-node document files (notes, HTML pages, diagrams): read, write with own-write record, delete.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "store/notes_state.hpp"

namespace nalvo::store {

// Records the content's hash in notes before the file is replaced. Failures come back as the verb,
// kind word and node id followed by the system's text.
Status write_note(NotesState& notes, std::string_view workspace_id, std::string_view node_id, std::string_view content);
// An empty optional when no file is at the node's path; a present but empty string is a real,
// empty document.
Result<std::optional<std::string>> read_note(std::string_view workspace_id, std::string_view node_id);
// Succeeds when nothing is at the path.
Status delete_note(std::string_view workspace_id, std::string_view node_id);

// The same three operations for HTML pages, with their own path resolver.
Status write_html(NotesState& notes, std::string_view workspace_id, std::string_view node_id, std::string_view content);
Result<std::optional<std::string>> read_html(std::string_view workspace_id, std::string_view node_id);
Status delete_html(std::string_view workspace_id, std::string_view node_id);

Status write_diagram(NotesState& notes, std::string_view workspace_id, std::string_view node_id,
                     std::string_view content);
Result<std::optional<std::string>> read_diagram(std::string_view workspace_id, std::string_view node_id);
Status delete_diagram(std::string_view workspace_id, std::string_view node_id);

}  // namespace nalvo::store
