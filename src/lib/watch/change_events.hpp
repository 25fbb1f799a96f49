// The events the watchers send to the page, with their payloads.
#pragma once

#include <optional>
#include <string>

#include "common/json.hpp"

namespace nalvo::watch {

inline constexpr const char* note_changed_event = "note-changed";
inline constexpr const char* diagram_changed_event = "diagram-changed";
inline constexpr const char* html_changed_event = "html-changed";
inline constexpr const char* memory_changed_event = "memory-changed";

// Payload of "note-changed", "diagram-changed" and "html-changed".
struct FileChangedEvent {
  std::optional<std::string> workspace_id;
  std::string node_id;
  std::string content;
};

// Payload of "memory-changed".
struct MemoryChangedEvent {
  std::optional<std::string> workspace_id;
  std::string node_id;
  std::string slot;
  std::string content;
};

Json to_json(const FileChangedEvent& event);
Json to_json(const MemoryChangedEvent& event);

}  // namespace nalvo::watch
