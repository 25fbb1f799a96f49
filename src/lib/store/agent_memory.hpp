// The four memory files of an agent terminal: memory/WS/NODE/{MEMORY,project,feedback,user}.md.
#pragma once

#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"
#include "store/notes_state.hpp"

namespace nalvo::store {

// One text per slot, in the slots' fixed order; a missing or unreadable file is "".
struct AgentMemory {
  std::string memory;
  std::string project;
  std::string feedback;
  std::string user;
};

// Keys in slot order: memory, project, feedback, user.
void to_json(Json& json, const AgentMemory& memory);

Result<AgentMemory> read_memory(std::string_view workspace_id, std::string_view node_id);
// `slot` is one of "memory", "project", "feedback", "user", compared exactly.
Status write_memory(NotesState& notes, std::string_view workspace_id, std::string_view node_id, std::string_view slot,
                    std::string_view content);
Status delete_memory(std::string_view workspace_id, std::string_view node_id);
// Creates the memory folder and answers its display text.
Result<std::string> memory_dir_path(std::string_view workspace_id, std::string_view node_id);

}  // namespace nalvo::store
