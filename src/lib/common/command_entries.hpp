// Every command entry of the page's named commands, each defined beside its body in its subsystem.
// Declaring them here gives them external linkage (a namespace-scope const is private otherwise).
#pragma once

#include "common/command.hpp"

namespace nalvo {

// These declarations only name `CommandEntry` objects. With `extern` and no initialiser they
// define nothing, so each one needs exactly one definition of the same `const` type somewhere in
// the program, or linking fails.
extern const CommandEntry ensure_pty_entry;
extern const CommandEntry write_pty_entry;
extern const CommandEntry resize_pty_entry;
extern const CommandEntry close_pty_entry;
extern const CommandEntry close_workspace_ptys_entry;
extern const CommandEntry read_profiles_entry;
extern const CommandEntry write_profiles_entry;
// Each entry carries its own `name`, its `asynchronous` flag and its `run` pointer. A body reached
// through `run` sees its arguments, the registered state and the `AppHandle` through
// `CommandContext`.
extern const CommandEntry list_workspaces_entry;
extern const CommandEntry write_workspace_index_entry;
extern const CommandEntry read_workspace_entry;
extern const CommandEntry write_workspace_entry;
extern const CommandEntry delete_workspace_file_entry;
extern const CommandEntry delete_workspace_data_entry;
extern const CommandEntry read_legacy_workspace_entry;
extern const CommandEntry archive_legacy_workspace_entry;
extern const CommandEntry sync_graph_entry;
extern const CommandEntry write_note_entry;
extern const CommandEntry read_note_entry;
extern const CommandEntry delete_note_entry;
extern const CommandEntry write_diagram_entry;
extern const CommandEntry read_diagram_entry;
extern const CommandEntry delete_diagram_entry;
extern const CommandEntry write_html_entry;
extern const CommandEntry read_html_entry;
extern const CommandEntry delete_html_entry;
extern const CommandEntry write_memory_entry;
extern const CommandEntry read_memory_entry;
extern const CommandEntry delete_memory_entry;
extern const CommandEntry memory_dir_path_entry;
extern const CommandEntry list_agent_names_entry;
extern const CommandEntry write_agent_file_entry;
extern const CommandEntry read_harness_agents_entry;
// Adding a command means declaring its entry here as well as defining it. Without the declaration,
// a namespace-scope `const` definition has internal linkage and cannot be referred to from other
// files.
extern const CommandEntry open_browser_overlay_entry;
extern const CommandEntry close_browser_overlay_entry;

}  // namespace nalvo
