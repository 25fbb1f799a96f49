// The verb list: who the requester is and what is connected to it.
#include <optional>

#include "bridge/bridge_verbs.hpp"
#include "bridge/node_labels.hpp"
#include "store/data_paths.hpp"

namespace nalvo::bridge {
namespace {

using Array = ListReply::Array;

// The array a neighbour is listed in; kinds not listed give nothing. No kind means a terminal.
std::optional<Array> array_of(const GraphFields& graph, const std::string& id) {
  auto kind = graph.kinds.find(id);
  if (kind == graph.kinds.end() || kind->second == "terminal") return Array::connections;
  if (kind->second == "note") return Array::notes;
  if (kind->second == "html") return Array::htmls;
  if (kind->second == "diagram") return Array::diagrams;
  if (kind->second == "browser") return Array::browsers;
  return std::nullopt;
}

store::DocumentKind document_kind(Array array) {
  if (array == Array::notes) return store::DocumentKind::note;
  if (array == Array::htmls) return store::DocumentKind::html;
  return store::DocumentKind::diagram;
}

}  // namespace

BridgeReply verb_list(const BridgeRequest& request, const BridgeContext& context) {
  ListReply reply;
  std::optional<std::string> workspace;
  // Only copying under the lock: finding files touches the disk, and every other request and
  // the page's graph updates wait while the lock is held.
  const bool usable = context.graph->with_lock([&](GraphFields& graph) {
    reply.set_self(request.from, label_of(graph, request.from));
    workspace = graph.active_workspace_id;
    auto neighbours = graph.adjacency.find(request.from);
    if (neighbours == graph.adjacency.end()) return;
    reply.reserve(neighbours->second.size());
    for (const std::string& id : neighbours->second)
      if (auto array = array_of(graph, id)) reply.add(*array, id, label_of(graph, id));
  });
  if (!usable) return ErrorReply{kGraphLockText};
  if (workspace) {
    store::WorkspaceDocuments documents(std::move(*workspace));
    reply.fill_paths([&](Array array, std::string_view id, std::string& out) {
      return documents.append_display_path(out, document_kind(array), id);
    });
  }
  return reply;
}

}  // namespace nalvo::bridge
