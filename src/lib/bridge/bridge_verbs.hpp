// The verbs behind the request frame; each answers its reply record.
#pragma once

#include "bridge/bridge_handler.hpp"
#include "bridge/protocol/bridge_reply.hpp"
#include "bridge/protocol/bridge_request.hpp"

namespace nalvo::bridge {

// Opens the error text when the graph's broken mark is set, as in `sync_graph`'s failure "lock
// graph: ...".
inline constexpr const char* kGraphLockText = "lock graph";
inline constexpr const char* kNoWorkspaceText = "sem workspace ativo";

// Each verb reads its request's fields and the shared context, and answers one reply record, which
// may be an error reply instead of a success record.
BridgeReply verb_list(const BridgeRequest& request, const BridgeContext& context);
BridgeReply verb_send(const BridgeRequest& request, const BridgeContext& context);
BridgeReply verb_reply(const BridgeRequest& request, const BridgeContext& context);
BridgeReply verb_note(const BridgeRequest& request, const BridgeContext& context);
BridgeReply verb_html(const BridgeRequest& request, const BridgeContext& context);
BridgeReply verb_diagram(const BridgeRequest& request, const BridgeContext& context);
BridgeReply verb_browser(const BridgeRequest& request, const BridgeContext& context);

}  // namespace nalvo::bridge
