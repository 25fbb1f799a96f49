// Every named command of the page. Each entry lives beside its body in its subsystem.
#include <array>

#include "common/command_entries.hpp"
#include "core/dispatcher.hpp"

namespace nalvo {

namespace {

// The count in the type must match the entries listed, 34 here: a missing initializer would leave
// a null pointer that find_command dereferences, so adding a command means adding its pointer and
// raising the count.
const std::array<const CommandEntry*, 34> command_table = {
    &ensure_pty_entry,           &write_pty_entry,
    &resize_pty_entry,           &close_pty_entry,
    &close_workspace_ptys_entry, &read_profiles_entry,
    &write_profiles_entry,       &list_workspaces_entry,
    &write_workspace_index_entry, &read_workspace_entry,
    &write_workspace_entry,      &delete_workspace_file_entry,
    &delete_workspace_data_entry, &read_legacy_workspace_entry,
    &archive_legacy_workspace_entry, &sync_graph_entry,
    &write_note_entry,           &read_note_entry,
    &delete_note_entry,          &write_diagram_entry,
    &read_diagram_entry,         &delete_diagram_entry,
    &write_html_entry,           &read_html_entry,
    &delete_html_entry,          &write_memory_entry,
    &read_memory_entry,          &delete_memory_entry,
    &memory_dir_path_entry,      &list_agent_names_entry,
    &write_agent_file_entry,     &read_harness_agents_entry,
    &open_browser_overlay_entry, &close_browser_overlay_entry,
};

}  // namespace

// A linear scan in table order comparing the whole name byte for byte; the first match wins, so a
// repeated name would hide the later entry, and an empty or unknown name falls through to null.
const CommandEntry* find_command(std::string_view name) {
  for (const CommandEntry* entry : command_table)
    if (name == entry->name) return entry;
  return nullptr;
}

}  // namespace nalvo
