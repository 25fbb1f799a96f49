// The store's entries of the command table.
#pragma once

#include "common/command.hpp"

namespace nalvo {

// Each entry is defined in store_commands.cpp with its command name, and declared here so the
// command table can list it.
extern const CommandEntry read_profiles_entry;
extern const CommandEntry write_profiles_entry;
extern const CommandEntry list_workspaces_entry;
extern const CommandEntry write_workspace_index_entry;
extern const CommandEntry read_workspace_entry;
extern const CommandEntry write_workspace_entry;
extern const CommandEntry delete_workspace_file_entry;
extern const CommandEntry delete_workspace_data_entry;
extern const CommandEntry read_legacy_workspace_entry;
extern const CommandEntry archive_legacy_workspace_entry;
// Node-document entries: the write ones take the "notes" state from the context, and the read and
// delete ones take only workspaceId and nodeId.
extern const CommandEntry write_note_entry;
extern const CommandEntry read_note_entry;
extern const CommandEntry delete_note_entry;
extern const CommandEntry write_diagram_entry;
extern const CommandEntry read_diagram_entry;
extern const CommandEntry delete_diagram_entry;
extern const CommandEntry write_html_entry;
extern const CommandEntry read_html_entry;
extern const CommandEntry delete_html_entry;
// Memory entries; only write needs a "slot" argument.
extern const CommandEntry write_memory_entry;
extern const CommandEntry read_memory_entry;
extern const CommandEntry delete_memory_entry;
extern const CommandEntry memory_dir_path_entry;
// The one entry whose argument, cwd, may be absent.
extern const CommandEntry list_agent_names_entry;
extern const CommandEntry write_agent_file_entry;
extern const CommandEntry read_harness_agents_entry;

}  // namespace nalvo
