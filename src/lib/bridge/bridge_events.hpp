// The events the bridge sends to the page, with their payloads in key order.
#pragma once

#include <string>

#include "common/event_sink.hpp"
#include "common/json.hpp"

namespace nalvo::bridge {

inline constexpr const char* kActivityEvent = "nalvo-activity";
inline constexpr const char* kBrowserOpenEvent = "nalvo-browser-open";

// A request written towards `target` (active), or answered or replaced (inactive).
struct ActivityEvent {
  std::string source;
  std::string target;
  bool active = false;
};

// A note, HTML page or diagram the bridge has just written for `requester_id`.
struct NodeCreatedEvent {
  std::string workspace_id;
  std::string requester_id;
  std::string node_id;
  std::string label;
  std::string content;
};

// A browser node to open, new or reused.
struct BrowserOpenEvent {
  std::string workspace_id;
  std::string requester_id;
  std::string node_id;
  std::string label;
  std::string url;
  bool created = false;
};

// Sends one event; a failed emission never changes a request's answer.
void emit_event(EventSink& events, const char* name, const Json& payload);

Json serialize_activity_event(const ActivityEvent& event);
Json serialize_node_created_event(const NodeCreatedEvent& event);
Json serialize_browser_open_event(const BrowserOpenEvent& event);

}  // namespace nalvo::bridge
