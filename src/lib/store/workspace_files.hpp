// The workspace index, the workspace files, the per-workspace data folders, the old
// single-canvas file and the launch profiles: opaque texts the page hands over whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nalvo::store {

using OptionalText = Result<std::optional<std::string>>;

OptionalText list_workspaces();
Status write_workspace_index(std::string_view content);

OptionalText read_workspace(std::string_view workspace_id);
Status write_workspace(std::string_view workspace_id, std::string_view content);
Status delete_workspace_file(std::string_view workspace_id);

// Removes memory/WS, notes/WS and sessions/WS, in that order; html and diagrams stay.
Status delete_workspace_data(std::string_view workspace_id);

OptionalText read_legacy_workspace();
// Renames workspace.json to workspace.json.migrated, replacing an older archive.
Status archive_legacy_workspace();

OptionalText read_profiles();
Status write_profiles(std::string_view content);

}  // namespace nalvo::store
