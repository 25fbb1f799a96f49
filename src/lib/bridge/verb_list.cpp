// The verb list: who the requester is and what is connected to it.
#include <filesystem>
#include <optional>

#include "bridge/bridge_verbs.hpp"
#include "bridge/node_labels.hpp"
#include "common/display_path.hpp"
#include "store/data_paths.hpp"

namespace nalvo::bridge {
namespace {

using Resolver = Result<std::filesystem::path> (*)(std::string_view, std::string_view);

// A document's display path, or nothing when there is no workspace or the resolver refuses.
std::optional<std::string> try_path(Resolver resolver, const std::optional<std::string>& workspace_id,
                                    const std::string& node_id) {
  if (!workspace_id) return std::nullopt;
  auto path = resolver(*workspace_id, node_id);
  if (!path) return std::nullopt;
  return display_path(*path);
}

// Adds one neighbour to the array its kind belongs in; kinds not listed are skipped.
void add_neighbour(ListReply& reply, const GraphFields& graph, const std::string& id) {
  auto kind_entry = graph.kinds.find(id);
  const std::string kind = kind_entry == graph.kinds.end() ? "terminal" : kind_entry->second;
  const std::string label = label_of(graph, id);
  const auto& workspace = graph.active_workspace_id;
  if (kind == "terminal") reply.connections.push_back({id, label});
  else if (kind == "note") reply.notes.push_back({id, label, try_path(store::note_path, workspace, id)});
  else if (kind == "html") reply.htmls.push_back({id, label, try_path(store::html_path, workspace, id)});
  else if (kind == "diagram") reply.diagrams.push_back({id, label, try_path(store::diagram_path, workspace, id)});
  else if (kind == "browser") reply.browsers.push_back(ListedBrowser{kBrowserCdpUrl, id, label});
}

}  // namespace

BridgeReply verb_list(const BridgeRequest& request, const BridgeContext& context) {
  ListReply reply;
  const bool usable = context.graph->with_lock([&](GraphFields& graph) {
    reply.self = {request.from, label_of(graph, request.from)};
    auto neighbours = graph.adjacency.find(request.from);
    if (neighbours == graph.adjacency.end()) return;
    for (const std::string& id : neighbours->second) add_neighbour(reply, graph, id);
  });
  if (!usable) return ErrorReply{kGraphLockText};
  return reply;
}

}  // namespace nalvo::bridge
