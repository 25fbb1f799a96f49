// Event payloads: keys written in the order the page documents them.
#include "bridge/bridge_events.hpp"

namespace nalvo::bridge {

// The catch-all swallows every exception type the sink throws, not only std::exception, so an
// emission failure never reaches the verb that called it.
void emit_event(EventSink& events, const char* name, const Json& payload) {
  try {
    events.emit(name, payload);
  } catch (...) {
  }
}

Json serialize_activity_event(const ActivityEvent& event) {
  Json payload = Json::object();
  payload["source"] = event.source;
  payload["target"] = event.target;
  payload["active"] = event.active;
  return payload;
}

// The whole node content is copied into the payload, so the event grows with the note, page or
// diagram.
Json serialize_node_created_event(const NodeCreatedEvent& event) {
  Json payload = Json::object();
  payload["workspace_id"] = event.workspace_id;
  payload["requester_id"] = event.requester_id;
  payload["node_id"] = event.node_id;
  payload["label"] = event.label;
  payload["content"] = event.content;
  return payload;
}

// The `created` flag goes out as a JSON boolean beside the same five string fields whether the
// node is new or reused.
Json serialize_browser_open_event(const BrowserOpenEvent& event) {
  Json payload = Json::object();
  payload["workspace_id"] = event.workspace_id;
  payload["requester_id"] = event.requester_id;
  payload["node_id"] = event.node_id;
  payload["label"] = event.label;
  payload["url"] = event.url;
  payload["created"] = event.created;
  return payload;
}

}  // namespace nalvo::bridge
