// Handlers of the four watchers: read the file back and report it unless it is an own write.
#pragma once

#include <filesystem>

#include "common/event_sink.hpp"
#include "store/notes_state.hpp"

namespace nalvo::watch {

void on_note_changed(EventSink& events, NotesState& notes, const std::filesystem::path& path);
void on_html_changed(EventSink& events, NotesState& notes, const std::filesystem::path& path);
void on_diagram_changed(EventSink& events, NotesState& notes, const std::filesystem::path& path);
void on_memory_changed(EventSink& events, NotesState& notes, const std::filesystem::path& path);

}  // namespace nalvo::watch
