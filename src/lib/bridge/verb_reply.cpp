// The verb reply: type the answer into the terminal of whoever asked, and forget the request.
#include <optional>

#include "bridge/bridge_events.hpp"
#include "bridge/bridge_verbs.hpp"
#include "bridge/node_labels.hpp"
#include "pty/deliver.hpp"

namespace nalvo::bridge {

BridgeReply verb_reply(const BridgeRequest& request, const BridgeContext& context) {
  if (!request.message) return ErrorReply{"resposta vazia"};
  std::string replier_label;
  std::optional<std::string> requester;
  const bool usable = context.graph->with_lock([&](GraphFields& graph) {
    replier_label = label_of(graph, request.from);
    auto entry = graph.pending_replies.find(request.from);
    if (entry == graph.pending_replies.end()) return;
    requester = std::move(entry->second);
    graph.pending_replies.erase(entry);
  });
  if (!usable) return ErrorReply{kGraphLockText};
  if (!requester) return ErrorReply{"ninguém está aguardando resposta sua"};

  const std::string text = "[nalvo] Reply from \"" + replier_label + "\":\n\n" + *request.message;
  const std::uint32_t sent = pty::deliver_to_terminals(*context.ptys, {*requester}, text);
  emit_event(context.events, kActivityEvent, serialize_activity_event({*requester, request.from, false}));
  return SentReply{sent};
}

}  // namespace nalvo::bridge
