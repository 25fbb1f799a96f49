// What the bridge benchmarks share: a sink that drops events, and a bridge where term-a lists its neighbour.
#pragma once

#include <memory>
#include <string>

#include "bridge/bridge_server.hpp"
#include "common/bridge_token.hpp"

namespace nalvo::bench {

class DiscardingSink : public EventSink {
 public:
  void emit(const std::string&, const Json&) override {}
};

// A bridge whose graph connects term-a to term-b, with term-a's list request ready to send.
struct ListingBridge {
  DiscardingSink sink;
  std::string token = make_bridge_token();
  std::unique_ptr<bridge::BridgeServer> server;
  std::string list_line;  // with its line feed

  std::uint16_t port() const { return server->port(); }
};

// Null when the bridge cannot listen.
inline std::unique_ptr<ListingBridge> start_listing_bridge() {
  auto made = std::make_unique<ListingBridge>();
  auto graph = std::make_shared<bridge::GraphState>();
  (void)bridge::sync_graph(*graph, {{{"term-a", {"term-b"}}}, {{"term-a", "A"}, {"term-b", "B"}}, {}, std::nullopt});
  auto server = bridge::start_bridge(made->sink, std::make_shared<pty::PtyState>(), made->token, graph);
  if (!server) return nullptr;
  made->server = std::move(*server);
  made->list_line = Json{{"token", derive_terminal_token(made->token, "term-a")}, {"from", "term-a"}, {"verb", "list"}}.dump() + "\n";
  return made;
}

}  // namespace nalvo::bench
