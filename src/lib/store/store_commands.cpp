// Command entries of the store: shared state first, then the page's arguments, in table order.
#include "common/command_entries.hpp"

#include "store/agent_files.hpp"
#include "store/agent_memory.hpp"
#include "store/node_documents.hpp"
#include "store/notes_state.hpp"
#include "store/workspace_files.hpp"

namespace nalvo {

// Each entry pairs the command's name with a lambda that reads its arguments from the context and
// hands the store call's result to as_outcome. This one takes no arguments.
const CommandEntry read_profiles_entry = {"read_profiles", false, [](CommandContext&) -> CommandOutcome {
  return as_outcome(store::read_profiles());
}};

// The profiles text arrives whole under "content" and is passed to the store as given.
const CommandEntry write_profiles_entry = {"write_profiles", false, [](CommandContext& c) -> CommandOutcome {
  auto content = c.args.text("content");
  return as_outcome(store::write_profiles(content));
}};

const CommandEntry list_workspaces_entry = {"list_workspaces", false, [](CommandContext&) -> CommandOutcome {
  return as_outcome(store::list_workspaces());
}};

// Takes only "content"; unlike write_workspace, it names no workspace.
const CommandEntry write_workspace_index_entry = {"write_workspace_index", false,
                                                  [](CommandContext& c) -> CommandOutcome {
  auto content = c.args.text("content");
  return as_outcome(store::write_workspace_index(content));
}};

// The workspace is named by "id" here and in the next two entries, but by "workspaceId" in
// delete_workspace_data and in each node entry below.
const CommandEntry read_workspace_entry = {"read_workspace", false, [](CommandContext& c) -> CommandOutcome {
  auto id = c.args.text("id");
  return as_outcome(store::read_workspace(id));
}};

const CommandEntry write_workspace_entry = {"write_workspace", false, [](CommandContext& c) -> CommandOutcome {
  auto id = c.args.text("id");
  auto content = c.args.text("content");
  return as_outcome(store::write_workspace(id, content));
}};

// delete_workspace_file and delete_workspace_data are separate commands with separate store calls
// and different argument keys.
const CommandEntry delete_workspace_file_entry = {"delete_workspace_file", false,
                                                  [](CommandContext& c) -> CommandOutcome {
  auto id = c.args.text("id");
  return as_outcome(store::delete_workspace_file(id));
}};

const CommandEntry delete_workspace_data_entry = {"delete_workspace_data", false,
                                                  [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  return as_outcome(store::delete_workspace_data(workspace_id));
}};

// Takes no arguments, as does archive_legacy_workspace below; reading and archiving are two
// commands with two store calls.
const CommandEntry read_legacy_workspace_entry = {"read_legacy_workspace", false,
                                                  [](CommandContext&) -> CommandOutcome {
  return as_outcome(store::read_legacy_workspace());
}};

const CommandEntry archive_legacy_workspace_entry = {"archive_legacy_workspace", false,
                                                     [](CommandContext&) -> CommandOutcome {
  return as_outcome(store::archive_legacy_workspace());
}};

// The write entries for notes, diagrams, HTML and memory fetch the NotesState the context holds
// under "notes" and pass it on, so each write's hash is recorded for the watchers. The read and
// delete entries never fetch it.
const CommandEntry write_note_entry = {"write_note", false, [](CommandContext& c) -> CommandOutcome {
  NotesState& notes = c.state<NotesState>("notes");
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  auto content = c.args.text("content");
  return as_outcome(store::write_note(notes, workspace_id, node_id, content));
}};

// The store answers an empty optional for a missing note and an error for a failed read, and
// as_outcome receives either as it is.
const CommandEntry read_note_entry = {"read_note", false, [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  return as_outcome(store::read_note(workspace_id, node_id));
}};

// In the store, deleting a note that is not there succeeds, so this command can be repeated.
const CommandEntry delete_note_entry = {"delete_note", false, [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  return as_outcome(store::delete_note(workspace_id, node_id));
}};

// Same shape as write_note, with the diagram kind's path resolver and word.
const CommandEntry write_diagram_entry = {"write_diagram", false, [](CommandContext& c) -> CommandOutcome {
  NotesState& notes = c.state<NotesState>("notes");
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  auto content = c.args.text("content");
  return as_outcome(store::write_diagram(notes, workspace_id, node_id, content));
}};

const CommandEntry read_diagram_entry = {"read_diagram", false, [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  return as_outcome(store::read_diagram(workspace_id, node_id));
}};

const CommandEntry delete_diagram_entry = {"delete_diagram", false, [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  return as_outcome(store::delete_diagram(workspace_id, node_id));
}};

// Entries here run note, diagram, HTML, while the store header declares note, HTML, diagram. Each
// entry names its own store call, so the two orders need not agree.
const CommandEntry write_html_entry = {"write_html", false, [](CommandContext& c) -> CommandOutcome {
  NotesState& notes = c.state<NotesState>("notes");
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  auto content = c.args.text("content");
  return as_outcome(store::write_html(notes, workspace_id, node_id, content));
}};

const CommandEntry read_html_entry = {"read_html", false, [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  return as_outcome(store::read_html(workspace_id, node_id));
}};

const CommandEntry delete_html_entry = {"delete_html", false, [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  return as_outcome(store::delete_html(workspace_id, node_id));
}};

// Memory writes take a fifth argument, "slot", between the node and the content, and also get the
// NotesState.
const CommandEntry write_memory_entry = {"write_memory", false, [](CommandContext& c) -> CommandOutcome {
  NotesState& notes = c.state<NotesState>("notes");
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  auto slot = c.args.text("slot");
  auto content = c.args.text("content");
  return as_outcome(store::write_memory(notes, workspace_id, node_id, slot, content));
}};

// Reading and deleting memory name only the workspace and the node, with no slot.
const CommandEntry read_memory_entry = {"read_memory", false, [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  return as_outcome(store::read_memory(workspace_id, node_id));
}};

const CommandEntry delete_memory_entry = {"delete_memory", false, [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  return as_outcome(store::delete_memory(workspace_id, node_id));
}};

// Answers whatever memory_dir_path computes for the workspace and node; the entry itself reads no
// file.
const CommandEntry memory_dir_path_entry = {"memory_dir_path", false, [](CommandContext& c) -> CommandOutcome {
  auto workspace_id = c.args.text("workspaceId");
  auto node_id = c.args.text("nodeId");
  return as_outcome(store::memory_dir_path(workspace_id, node_id));
}};

const CommandEntry list_agent_names_entry = {"list_agent_names", false, [](CommandContext& c) -> CommandOutcome {
  // The only argument in this file read with optional_text, so cwd may be absent.
  auto cwd = c.args.optional_text("cwd");
  // Wrapped directly in Json rather than passed through as_outcome like every other entry in this
  // file.
  return Json(store::list_agent_names(cwd));
}};

// relPath and content go to the store unchanged; any checking of the path is left to the store
// call.
const CommandEntry write_agent_file_entry = {"write_agent_file", false, [](CommandContext& c) -> CommandOutcome {
  auto rel_path = c.args.text("relPath");
  auto content = c.args.text("content");
  return as_outcome(store::write_agent_file(rel_path, content));
}};

// "dir" is required here, unlike the optional cwd of list_agent_names.
const CommandEntry read_harness_agents_entry = {"read_harness_agents", false,
                                                [](CommandContext& c) -> CommandOutcome {
  auto dir = c.args.text("dir");
  return as_outcome(store::read_harness_agents(dir));
}};

}  // namespace nalvo
