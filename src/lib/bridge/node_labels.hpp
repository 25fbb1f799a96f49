// How the bridge names nodes: a node's label, label collisions, and the next free label.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "bridge/graph_state.hpp"

namespace nalvo::bridge {

// A node's label, or its id when it has none: a reference into `graph` or to `node_id`.
const std::string& label_of(const GraphFields& graph, const std::string& node_id);

// Whether a note or terminal of the graph already bears `candidate` (trimmed, case-folded).
bool find_node_by_label(const GraphFields& graph, std::string_view candidate);

// Every label of the graph, whatever its kind, trimmed and lower-cased.
std::unordered_set<std::string> collect_taken_labels(const GraphFields& graph);

// `base`, or `base`-2, `base`-3, ... : the first candidate that `taken` refuses not.
std::string first_free_label(const std::string& base, const std::function<bool(const std::string&)>& taken);

}  // namespace nalvo::bridge
