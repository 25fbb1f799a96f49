// Payload objects of the watcher events; keys in the order the page expects.
#include "watch/change_events.hpp"

namespace nalvo::watch {
namespace {

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

Json to_json(const FileChangedEvent& event) {
  Json payload = Json::object();
  payload["workspace_id"] = optional_text(event.workspace_id);
  payload["node_id"] = event.node_id;
  payload["content"] = event.content;
  return payload;
}

Json to_json(const MemoryChangedEvent& event) {
  Json payload = Json::object();
  payload["workspace_id"] = optional_text(event.workspace_id);
  payload["node_id"] = event.node_id;
  payload["slot"] = event.slot;
  payload["content"] = event.content;
  return payload;
}

}  // namespace nalvo::watch
