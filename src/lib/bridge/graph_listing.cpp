// The listing's preparation: ids and labels escaped once per sync instead of once per request.
#include "bridge/graph_listing.hpp"

#include "bridge/graph_state.hpp"
#include "bridge/node_labels.hpp"
#include "store/data_paths.hpp"

namespace nalvo::bridge {
namespace {

using Array = ListReply::Array;

// The array a node is listed in; kinds not listed give nothing. No kind means a terminal.
std::optional<Array> array_of(const GraphFields& graph, const std::string& id) {
  auto kind = graph.kinds.find(id);
  if (kind == graph.kinds.end() || kind->second == "terminal") return Array::connections;
  if (kind->second == "note") return Array::notes;
  if (kind->second == "html") return Array::htmls;
  if (kind->second == "diagram") return Array::diagrams;
  if (kind->second == "browser") return Array::browsers;
  return std::nullopt;
}

}  // namespace

GraphListing::GraphListing(const GraphFields& graph) : workspace_id_(graph.active_workspace_id) {
  // First every node's text, then the views into it, which would not survive the text growing.
  const std::size_t nodes = graph.labels.size() + graph.adjacency.size();  // most nodes, some twice
  entries_.reserve(nodes);
  texts_.reserve(nodes * 48);  // the fields of an id and a label of typical length
  for (const auto& [id, label] : graph.labels) entry_for(graph, id);
  std::size_t neighbour_count = 0;
  for (const auto& [id, neighbours] : graph.adjacency) {
    entry_for(graph, id);
    for (const std::string& neighbour : neighbours) entry_for(graph, neighbour);
    neighbour_count += neighbours.size();
  }
  for (auto& [id, entry] : entries_) {
    entry.node.id = id;
    entry.node.fields = std::string_view(texts_).substr(entry.fields_start, entry.fields_end - entry.fields_start);
  }
  neighbours_.reserve(neighbour_count);
  for (const auto& [id, neighbours] : graph.adjacency) {
    const std::size_t first = neighbours_.size();
    for (const std::string& neighbour : neighbours) {
      const Node& node = entries_.find(neighbour)->second.node;
      if (node.array) neighbours_.push_back(&node);
    }
    entries_.find(id)->second.node.neighbours = std::span(neighbours_).subspan(first, neighbours_.size() - first);
  }
}

GraphListing::Entry& GraphListing::entry_for(const GraphFields& graph, const std::string& id) {
  auto [found, added] = entries_.try_emplace(id);
  Entry& entry = found->second;
  if (!added) return entry;
  entry.node.array = array_of(graph, id);
  entry.node.names_file = entry.node.array && ListReply::is_document(*entry.node.array) && store::check_node_id(id);
  entry.fields_start = texts_.size();
  entry.node.writable = append_list_fields(texts_, id, label_of(graph, id));
  entry.fields_end = texts_.size();
  return entry;
}

const GraphListing::Node* GraphListing::find(const std::string& id) const {
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : &found->second.node;
}

}  // namespace nalvo::bridge
