// The verb list: who the requester is and what is connected to it.
#include <memory>

#include "bridge/bridge_verbs.hpp"
#include "bridge/graph_listing.hpp"
#include "store/data_paths.hpp"

namespace nalvo::bridge {
namespace {

using Array = ListReply::Array;

store::DocumentKind document_kind(Array array) {
  if (array == Array::notes) return store::DocumentKind::note;
  if (array == Array::htmls) return store::DocumentKind::html;
  return store::DocumentKind::diagram;
}

}  // namespace

BridgeReply verb_list(const BridgeRequest& request, const BridgeContext& context) {
  // The lock is held only to take the listing of the last sync: every other request and the
  // page's graph updates wait while it is held, and the listing never changes once made.
  std::shared_ptr<const GraphListing> listing;
  const bool usable = context.graph->with_lock([&](GraphFields& graph) { listing = graph.listing; });
  if (!usable) return ErrorReply{kGraphLockText};

  ListReply reply;
  const GraphListing::Node* self = listing ? listing->find(request.from) : nullptr;
  if (!self) {
    reply.set_self(request.from, request.from);
    return reply;
  }
  reply.reserve(self->neighbours.size());
  reply.set_self_written(self->fields);
  bool writable = self->writable;
  for (const GraphListing::Node* neighbour : self->neighbours) {
    reply.add_written(*neighbour->array, neighbour->fields, neighbour->id, neighbour->names_file);
    writable = writable && neighbour->writable;
  }
  if (!writable) reply.mark_unwritable();
  if (const auto& workspace = listing->workspace_id()) {
    // Each folder is sought (and made) only for a kind that has a document to show in it.
    store::WorkspaceDocuments documents(*workspace);
    for (Array array : {Array::notes, Array::htmls, Array::diagrams}) {
      if (!reply.needs_folder(array)) continue;
      const store::DocumentKind kind = document_kind(array);
      if (const auto& folder = documents.folder_text(kind))
        reply.set_folder(array, *folder, store::WorkspaceDocuments::file_ending(kind));
    }
  }
  return reply;
}

}  // namespace nalvo::bridge
