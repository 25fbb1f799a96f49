// The agent graph pushed by the page, and the bridge's record of who owes whom a reply.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/command.hpp"
#include "common/result.hpp"

namespace nalvo::bridge {

// The page's part of the graph, as `sync_graph` receives it.
struct GraphSnapshot {
  TextListMap adjacency;
  TextMap labels;
  TextMap kinds;
  std::optional<std::string> workspace_id;
};

class GraphListing;

struct GraphFields {
  std::optional<std::string> active_workspace_id;
  std::unordered_map<std::string, std::vector<std::string>> adjacency;
  std::unordered_map<std::string, std::string> labels;
  std::unordered_map<std::string, std::string> pending_replies;  // replier -> requester
  std::unordered_map<std::string, std::string> kinds;
  // The page's part above prepared for `list`; replaced with it, null until the first sync.
  std::shared_ptr<const GraphListing> listing;
};

// One mutex over the fields. A holder that fails while holding it sets the broken mark,
// which is never cleared: later holders could otherwise see a half-made change.
class GraphState {
 public:
  // Runs `body` on the fields under the mutex. Answers false, without running it, when the
  // mark is set; an exception from `body` sets the mark and is passed on.
  template <class Body>
  bool with_lock(Body&& body) {
    std::lock_guard lock(mutex_);
    if (broken_) return false;
    try {
      body(fields_);
    } catch (...) {
      broken_ = true;
      throw;
    }
    return true;
  }

  bool broken() const;

 private:
  mutable std::mutex mutex_;
  bool broken_ = false;
  GraphFields fields_;
};

// Replaces the page's part of the graph whole; pending replies stay.
Status sync_graph(GraphState& graph, GraphSnapshot snapshot);

}  // namespace nalvo::bridge
