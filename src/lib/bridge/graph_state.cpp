// The graph's replacement by the page, and the command entry that carries it.
#include "bridge/graph_state.hpp"

#include "bridge/graph_listing.hpp"
#include "common/command_entries.hpp"

namespace nalvo::bridge {

bool GraphState::broken() const {
  std::lock_guard lock(mutex_);
  return broken_;
}

Status sync_graph(GraphState& graph, GraphSnapshot snapshot) {
  // Built before the lock, so the swap under it cannot fail half-way.
  GraphFields next;
  next.adjacency = {std::make_move_iterator(snapshot.adjacency.begin()),
                    std::make_move_iterator(snapshot.adjacency.end())};
  next.labels = {std::make_move_iterator(snapshot.labels.begin()), std::make_move_iterator(snapshot.labels.end())};
  next.kinds = {std::make_move_iterator(snapshot.kinds.begin()), std::make_move_iterator(snapshot.kinds.end())};
  next.active_workspace_id = std::move(snapshot.workspace_id);
  next.listing = std::make_shared<const GraphListing>(next);
  const bool usable = graph.with_lock([&](GraphFields& fields) {
    fields.adjacency.swap(next.adjacency);
    fields.labels.swap(next.labels);
    fields.kinds.swap(next.kinds);
    fields.active_workspace_id.swap(next.active_workspace_id);
    fields.listing.swap(next.listing);  // the old one is freed after the lock, or by its last reader
  });
  if (!usable) return fail("lock graph: estado do grafo corrompido por uma falha anterior");
  return {};
}

}  // namespace nalvo::bridge

namespace nalvo {

const CommandEntry sync_graph_entry = {"sync_graph", false, [](CommandContext& c) -> CommandOutcome {
  bridge::GraphState& graph = c.state<bridge::GraphState>("graph");
  bridge::GraphSnapshot snapshot;
  snapshot.adjacency = c.args.text_list_map("adjacency");
  snapshot.labels = c.args.text_map("labels");
  snapshot.kinds = c.args.text_map("kinds");
  snapshot.workspace_id = c.args.optional_text("workspaceId");
  return as_outcome(bridge::sync_graph(graph, std::move(snapshot)));
}};

}  // namespace nalvo
