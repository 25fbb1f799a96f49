// Handlers of the four watchers: read the file back and report it unless it is an own write.
#include "watch/change_handlers.hpp"

#include <optional>
#include <string>

#include "common/display_path.hpp"
#include "common/log.hpp"
#include "watch/change_events.hpp"
#include "watch/utf8_text.hpp"

namespace nalvo::watch {
namespace {

// The suffix serves twice: it tells a diagram file apart, and it is cut off its name to leave the
// node id.
constexpr std::string_view diagram_ending = ".diagram.json";

// The file's text when it changed behind the application's back; null for an own write or an unreadable file.
std::optional<std::string> external_content(const NotesState& notes, const std::filesystem::path& path) {
  auto content = read_utf8_file(path);
  // The file is read first because the own-write check compares the text just read under its
  // display path. A file that cannot be read, or is not UTF-8, gives no event at all.
  if (!content || notes.is_own_write(display_path(path), *content)) return std::nullopt;
  return content;
}

// Used as the workspace id of the file events and as the node id of the memory event.
std::optional<std::string> parent_name(const std::filesystem::path& path) {
  return utf8_name(path.parent_path().filename());
}

// Two folders up from the file: for "a/b/c/project.md" it gives "b". It is used only as the memory
// event's workspace id.
std::optional<std::string> grandparent_name(const std::filesystem::path& path) {
  return utf8_name(path.parent_path().parent_path().filename());
}

std::optional<std::string> diagram_node_id(const std::filesystem::path& path) {
  auto name = utf8_name(path.filename());
  // The `<=` also turns away a name that is ".diagram.json" alone, which would leave an empty id.
  if (!name || name->size() <= diagram_ending.size() || !name->ends_with(diagram_ending)) return std::nullopt;
  return name->substr(0, name->size() - diagram_ending.size());
}

// Only four stems are accepted, compared case-sensitively and without a UTF-8 check. "MEMORY.md"
// becomes the slot "memory", and the other three keep their stem; "Memory.md" or "notes.md" give
// nothing.
std::optional<std::string> memory_slot(const std::filesystem::path& path) {
  const std::string stem = path.stem().native();
  if (stem == "MEMORY") return "memory";
  if (stem == "project" || stem == "feedback" || stem == "user") return stem;
  return std::nullopt;
}

// Shared tail of the note, html and diagram handlers.
void report_file(EventSink& events, NotesState& notes, const std::filesystem::path& path,
                 const std::optional<std::string>& node_id, const char* log_prefix, const char* event_name) {
  // The file is read even when the node id is already null; neither a null node id nor null
  // content emits an event.
  auto content = external_content(notes, path);
  if (!content || !node_id) return;
  // The prefix ends in a space, so the line reads like "[notes-watcher] edição externa em n1 ->
  // note-changed".
  log_info(std::string(log_prefix) + *node_id + " -> " + event_name + "\n");
  // The parent folder's name may be null (not UTF-8); the payload then carries JSON null for
  // workspace_id.
  events.emit(event_name, to_json(FileChangedEvent{parent_name(path), *node_id, std::move(*content)}));
}

}  // namespace

void on_note_changed(EventSink& events, NotesState& notes, const std::filesystem::path& path) {
  // The node id is the stem, so "n1.md" gives "n1".
  report_file(events, notes, path, utf8_name(path.stem()), "[notes-watcher] edição externa em ", note_changed_event);
}

void on_html_changed(EventSink& events, NotesState& notes, const std::filesystem::path& path) {
  report_file(events, notes, path, utf8_name(path.stem()), "[html-watcher] edicao externa em ", html_changed_event);
}

void on_diagram_changed(EventSink& events, NotesState& notes, const std::filesystem::path& path) {
  // The stem would leave "x.diagram" for "x.diagram.json", so the whole suffix is cut instead.
  report_file(events, notes, path, diagram_node_id(path), "[diagrams-watcher] edicao externa em ",
              diagram_changed_event);
}

void on_memory_changed(EventSink& events, NotesState& notes, const std::filesystem::path& path) {
  auto content = external_content(notes, path);
  if (!content) return;
  auto node_id = parent_name(path);
  auto slot = memory_slot(path);
  // Both parts are required: a file outside the four slots, or in a folder whose name is not
  // UTF-8, is dropped silently after being read.
  if (!node_id || !slot) return;
  log_info("[memory-watcher] edicao externa em " + *node_id + "/" + *slot + " -> " + memory_changed_event + "\n");
  // The workspace id may still be null here, and is then sent as JSON null.
  events.emit(memory_changed_event,
              to_json(MemoryChangedEvent{grandparent_name(path), *node_id, *slot, std::move(*content)}));
}

}  // namespace nalvo::watch
