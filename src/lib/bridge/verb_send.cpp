// The verb send: type a request into connected agents and remember who awaits their answer.
#include <unordered_map>
#include <utility>
#include <vector>

#include "bridge/bridge_events.hpp"
#include "bridge/delivery_reply.hpp"
#include "bridge/bridge_verbs.hpp"
#include "bridge/node_labels.hpp"
#include "pty/deliver.hpp"

namespace nalvo::bridge {
namespace {

// Addressed by id first; by label only when the neighbour has one. Exact bytes, untrimmed.
bool match_send_target(const std::string& neighbour, const std::string& target, const GraphFields& graph) {
  // An exact id match wins before labels are consulted, and a neighbour with no label can only
  // match by id. For example, neighbour "n2" labelled "docs" matches "n2" or "docs", but not "
  // docs" or "Docs".
  if (neighbour == target) return true;
  auto label = graph.labels.find(neighbour);
  return label != graph.labels.end() && label->second == target;
}

// The sender label is quoted as it stands, the reply command is spelled out for the receiving
// agent, and the message follows after a blank line.
std::string request_text(const std::string& sender_label, const std::string& message) {
  return "[nalvo] Request from \"" + sender_label + "\" (connected agent). Reply when done with: nalvo reply \"...\"\n\n" +
         message;
}

}  // namespace

// Under the graph lock this picks the matching neighbours (every neighbour when no target is
// named) and records their labels. It then points each target's pending reply at the sender.
// Delivery happens afterwards, outside the lock.
BridgeReply verb_send(const BridgeRequest& request, const BridgeContext& context) {
  if (!request.message) return ErrorReply{"mensagem vazia"};
  std::string sender_label;
  std::vector<std::string> targets;
  std::unordered_map<std::string, std::string> target_labels;
  // Holds requesters whose wait was taken over by this sender, so they can be told they no longer
  // await that target.
  std::vector<std::pair<std::string, std::string>> replaced;  // (earlier requester, target)
  const bool usable = context.graph->with_lock([&](GraphFields& graph) {
    sender_label = label_of(graph, request.from);
    auto neighbours = graph.adjacency.find(request.from);
    // A sender with no adjacency entry leaves `targets` empty, which yields the "no matching
    // target" error below.
    if (neighbours == graph.adjacency.end()) return;
    for (const std::string& id : neighbours->second)
      if (!request.target || match_send_target(id, *request.target, graph)) targets.push_back(id);
    for (const std::string& target : targets) {
      target_labels.emplace(target, label_of(graph, target));
      // The last sender wins: an existing entry is overwritten. It is noted in `replaced` only
      // when it belonged to someone else, so a repeat send by the same sender emits no end event.
      auto [entry, inserted] = graph.pending_replies.try_emplace(target, request.from);
      if (inserted) continue;
      if (entry->second != request.from) replaced.emplace_back(entry->second, target);
      entry->second = request.from;
    }
  });
  if (!usable) return ErrorReply{kGraphLockText};
  if (targets.empty()) return ErrorReply{"nenhum destino conectado correspondente"};

  // Terminal writes run without the graph lock, so a slow terminal does not block other requests.
  const pty::DeliveryReport report =
      pty::deliver_to_terminals(*context.ptys, targets, request_text(sender_label, *request.message));
  BridgeReply reply = delivery_reply(report, target_labels);
  // Refused everywhere: nothing was asked of anyone.
  if (std::holds_alternative<ErrorReply>(reply)) return reply;
  // End events for the displaced requesters go out before the start events for this sender. The
  // flag is false for an ended wait and true for a new one.
  for (const auto& [earlier, target] : replaced) emit_event(context.events, kActivityEvent, serialize_activity_event({earlier, target, false}));
  for (const std::string& target : targets)
    emit_event(context.events, kActivityEvent, serialize_activity_event({request.from, target, true}));
  return reply;
}

}  // namespace nalvo::bridge
