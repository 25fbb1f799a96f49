// The bridge's logic behind one request line: decode, check the token, run the verb.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bridge/graph_state.hpp"
#include "bridge/line_buffer.hpp"
#include "bridge/protocol/bridge_reply.hpp"
#include "common/event_sink.hpp"
#include "pty/pty_state.hpp"

namespace nalvo::bridge {

// What every request reaches: the page's event channel, the terminals, the launch token, the graph.
struct BridgeContext {
  EventSink& events;
  std::shared_ptr<pty::PtyState> ptys;
  std::string token;  // the launch's bridge token; never logged
  std::shared_ptr<GraphState> graph;
};

// Answers one trimmed request line with a reply record; every failure is an error reply.
BridgeReply handle_bridge_request(std::string_view line, const BridgeContext& context);

// The same for a whole line, valid UTF-8, that is trimmed here and whose memory goes back as soon
// as it is decoded: the handling of a large request then holds only what was decoded from it.
BridgeReply handle_request_line(LineBuffer line, const BridgeContext& context);

}  // namespace nalvo::bridge
