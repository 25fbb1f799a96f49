// Shared set-up for the bridge tests: a graph, an empty terminal table, recorded events, a temp home.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bridge/bridge_handler.hpp"
#include "bridge/graph_state.hpp"
#include "common/bridge_token.hpp"
#include "common/json.hpp"
#include "pty/pty_state.hpp"
#include "support/recording_sink.hpp"
#include "support/stop_terminals.hpp"
#include "support/temp_home.hpp"

namespace nalvo::bridge::testing {

inline const std::string kBridgeToken = "123456789012345678901234567890";

// One request line from terminal `from`, signed with that terminal's own token.
inline std::string request_line(const std::string& from, const std::string& verb, Json extra = Json::object()) {
  Json request = {{"token", derive_terminal_token(kBridgeToken, from)}, {"from", from}, {"verb", verb}};
  for (auto& [key, value] : extra.items()) request[key] = value;
  return request.dump();
}

class BridgeFixture {
 public:
  BridgeFixture() : ptys(std::make_shared<pty::PtyState>()), graph(std::make_shared<GraphState>()) {}
  // Terminals' output pumps emit to `sink`: they end before it does.
  ~BridgeFixture() { nalvo::testing::stop_terminals(*ptys); }

  // Replaces the graph the way the page does.
  void sync(Json adjacency, Json labels, Json kinds, std::optional<std::string> workspace = "ws-test") {
    GraphSnapshot snapshot;
    snapshot.adjacency = adjacency.get<TextListMap>();
    snapshot.labels = labels.get<TextMap>();
    snapshot.kinds = kinds.get<TextMap>();
    snapshot.workspace_id = std::move(workspace);
    if (!sync_graph(*graph, std::move(snapshot))) throw std::runtime_error("sync_graph failed");
  }

  Json ask(const std::string& from, const std::string& verb, Json extra = Json::object()) {
    return answer(request_line(from, verb, std::move(extra)));
  }

  // The reply to `line` as the bytes the server would send, read back as JSON.
  Json answer(std::string_view line) { return Json::parse(write_reply(handle_bridge_request(line, context()))); }

  BridgeContext context() { return BridgeContext{sink, ptys, kBridgeToken, graph}; }

  nalvo::testing::TempHome home;
  nalvo::testing::RecordingSink sink;
  std::shared_ptr<pty::PtyState> ptys;
  std::shared_ptr<GraphState> graph;
};

inline Json error_reply(const std::string& text) { return {{"error", text}, {"ok", false}}; }

}  // namespace nalvo::bridge::testing
