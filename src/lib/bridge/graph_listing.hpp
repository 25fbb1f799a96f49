// What `list` reads, prepared once per sync of the graph: every node's fields already written
// as reply text, and every node's listed neighbours with the array each one goes to.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridge/protocol/bridge_reply.hpp"

namespace nalvo::bridge {

struct GraphFields;

// Immutable once built, so `list` reads it without the graph lock; a sync replaces it whole.
class GraphListing {
 public:
  struct Node {
    std::optional<ListReply::Array> array;  // none: a kind that is not listed
    bool writable = true;                    // its id and label are valid UTF-8
    bool names_file = false;                 // its id may name a document's file
    std::string_view id;
    std::string_view fields;  // `"id":...,"label":...`, as `append_list_fields` writes them
    std::span<const Node* const> neighbours;  // the listed ones, in neighbour order
  };

  // The listing of the page's part of `graph`.
  explicit GraphListing(const GraphFields& graph);
  GraphListing(const GraphListing&) = delete;
  GraphListing& operator=(const GraphListing&) = delete;

  // A node that has a label or neighbours, or is someone's neighbour; null for any other id.
  const Node* find(const std::string& id) const;
  const std::optional<std::string>& workspace_id() const { return workspace_id_; }

 private:
  struct Entry {
    Node node;
    std::size_t fields_start = 0;  // into `texts_`, until it stops growing
    std::size_t fields_end = 0;
  };

  Entry& entry_for(const GraphFields& graph, const std::string& id);

  std::optional<std::string> workspace_id_;
  std::unordered_map<std::string, Entry> entries_;  // elements stay put as the map grows
  std::string texts_;
  std::vector<const Node*> neighbours_;
};

}  // namespace nalvo::bridge
