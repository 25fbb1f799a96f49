// The verb reply: type the answer into the terminal of whoever asked, and forget the request.
#include <optional>

#include "bridge/bridge_events.hpp"
#include "bridge/delivery_reply.hpp"
#include "bridge/bridge_verbs.hpp"
#include "bridge/node_labels.hpp"
#include "pty/deliver.hpp"

namespace nalvo::bridge {

BridgeReply verb_reply(const BridgeRequest& request, const BridgeContext& context) {
  if (!request.message) return ErrorReply{"resposta vazia"};
  std::string replier_label;
  std::optional<std::string> requester;
  std::string requester_label;
  const bool usable = context.graph->with_lock([&](GraphFields& graph) {
    replier_label = label_of(graph, request.from);
    auto entry = graph.pending_replies.find(request.from);
    if (entry == graph.pending_replies.end()) return;
    requester = std::move(entry->second);
    requester_label = label_of(graph, *requester);
    graph.pending_replies.erase(entry);
  });
  if (!usable) return ErrorReply{kGraphLockText};
  if (!requester) return ErrorReply{"ninguém está aguardando resposta sua"};

  const std::string text = "[nalvo] Reply from \"" + replier_label + "\":\n\n" + *request.message;
  const pty::DeliveryReport report = pty::deliver_to_terminals(*context.ptys, {*requester}, text);
  BridgeReply reply = delivery_reply(report, {{*requester, requester_label}});
  if (std::holds_alternative<ErrorReply>(reply)) {
    // Refused: the request still awaits this answer, so the replier can send it again.
    (void)context.graph->with_lock([&](GraphFields& graph) { graph.pending_replies.try_emplace(request.from, *requester); });
    return reply;
  }
  emit_event(context.events, kActivityEvent, serialize_activity_event({*requester, request.from, false}));
  return reply;
}

}  // namespace nalvo::bridge
