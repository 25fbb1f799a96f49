// Agent memory: slot files read as empty when unreadable, writes recorded as own writes.
#include "store/agent_memory.hpp"

#include <array>
#include <filesystem>
#include <system_error>

#include "common/display_path.hpp"
#include "store/data_paths.hpp"
#include "store/text_files.hpp"

namespace nalvo::store {
namespace fs = std::filesystem;
namespace {

// One row per memory slot: the key callers pass, the file name inside the memory folder, and the
// AgentMemory member that holds its text. Reading, writing and to_json all walk this one table.
struct Slot {
  std::string_view key;
  const char* file_name;
  // A pointer to member, applied as memory.*slot.text, so each loop fills or reads the right field
  // without naming it.
  std::string AgentMemory::*text;
};

// The array order is the order of the JSON keys and of the file reads.
const std::array<Slot, 4> slots = {{
    {"memory", "MEMORY.md", &AgentMemory::memory},
    {"project", "project.md", &AgentMemory::project},
    {"feedback", "feedback.md", &AgentMemory::feedback},
    {"user", "user.md", &AgentMemory::user},
}};

// Linear search with exact, case-sensitive comparison; null for any other key, which write_memory
// turns into an error.
const Slot* find_slot(std::string_view key) {
  for (const Slot& slot : slots)
    if (slot.key == key) return &slot;
  return nullptr;
}

// Creates the memory folder whether or not it exists already.
Status create_memory_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("criar dir de memoria: " + error.message());
  return {};
}

}  // namespace

void to_json(Json& json, const AgentMemory& memory) {
  json = Json::object();
  for (const Slot& slot : slots) json[std::string(slot.key)] = memory.*slot.text;
}

// Only a bad id or a missing home folder fails the call; the folder is not created here, and each
// file that cannot be read leaves its slot "".
Result<AgentMemory> read_memory(std::string_view workspace_id, std::string_view node_id) {
  auto folder = memory_dir(workspace_id, node_id);
  if (!folder) return std::move(folder).take_error();
  AgentMemory memory;
  for (const Slot& slot : slots) {
    auto text = read_text_file(*folder / slot.file_name);
    if (text) memory.*slot.text = std::move(text).value();
  }
  return memory;
}

Status write_memory(NotesState& notes, std::string_view workspace_id, std::string_view node_id, std::string_view slot,
                    std::string_view content) {
  // The slot is checked before anything on disk is resolved or created.
  const Slot* found = find_slot(slot);
  if (!found) return fail("slot de memoria invalido: " + std::string(slot));
  auto folder = memory_dir(workspace_id, node_id);
  if (!folder) return std::move(folder).take_error();
  // The folder is created first so that the file write has a parent to land in.
  if (auto created = create_memory_folder(*folder); !created) return created;
  const fs::path file = *folder / found->file_name;
  // The path and content are recorded before the file changes, and the record stays even when the
  // write then fails.
  notes.record(display_path(file), content);
  if (auto written = write_text_file(file, content); !written)
    return fail("escrever memoria " + std::string(node_id) + "/" + std::string(slot) + ": " + written.error());
  return {};
}

Status delete_memory(std::string_view workspace_id, std::string_view node_id) {
  auto folder = memory_dir(workspace_id, node_id);
  if (!folder) return std::move(folder).take_error();
  // No folder means nothing to delete: success without calling remove_all.
  if (!path_exists(*folder)) return {};
  std::error_code error;
  fs::remove_all(*folder, error);
  if (error) return fail("apagar memoria " + std::string(node_id) + ": " + error.message());
  return {};
}

// Unlike read_memory, this creates the folder, so the display text it answers names a folder that
// exists.
Result<std::string> memory_dir_path(std::string_view workspace_id, std::string_view node_id) {
  auto folder = memory_dir(workspace_id, node_id);
  if (!folder) return std::move(folder).take_error();
  if (auto created = create_memory_folder(*folder); !created) return std::move(created).take_error();
  return display_path(*folder);
}

}  // namespace nalvo::store
