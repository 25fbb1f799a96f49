// Label rules shared by the creating verbs and the browser verb.
#include "bridge/node_labels.hpp"

#include "bridge/text_rules.hpp"

namespace nalvo::bridge {

// The result refers to `node_id` itself when no label is stored, so it must not outlive that
// argument.
const std::string& label_of(const GraphFields& graph, const std::string& node_id) {
  auto found = graph.labels.find(node_id);
  return found == graph.labels.end() ? node_id : found->second;
}

bool find_node_by_label(const GraphFields& graph, std::string_view candidate) {
  const std::string key = label_key(candidate);
  for (const auto& [node_id, label] : graph.labels) {
    auto kind = graph.kinds.find(node_id);
    // Nodes with no recorded kind, and kinds other than note and terminal, never count as a clash.
    if (kind == graph.kinds.end() || (kind->second != "note" && kind->second != "terminal")) continue;
    if (label_key(label) == key) return true;
  }
  return false;
}

std::unordered_set<std::string> collect_taken_labels(const GraphFields& graph) {
  std::unordered_set<std::string> taken;
  for (const auto& entry : graph.labels) taken.insert(label_key(entry.second));
  return taken;
}

std::string first_free_label(const std::string& base, const std::function<bool(const std::string&)>& taken) {
  std::string candidate = base;
  // Numbering starts at 2: with "tasks" and "tasks-2" taken, the result is "tasks-3"; the loop
  // ends only once `taken` refuses a candidate.
  for (unsigned long long number = 2; taken(candidate); ++number) candidate = base + "-" + std::to_string(number);
  return candidate;
}

}  // namespace nalvo::bridge
