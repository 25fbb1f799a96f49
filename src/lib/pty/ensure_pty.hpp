// ensure_pty: re-attach to a terminal's live session, or start a new one.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/bridge_state.hpp"
#include "common/event_sink.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "pty/pty_state.hpp"

namespace nalvo::pty {

struct EnsurePtyResult {
  bool reattached = false;
  std::string scrollback;  // the ring as text when re-attached; empty for a new session
};

Json serialize_ensure_pty_result(const EnsurePtyResult& result);

struct EnsurePtyRequest {
  std::string id;
  std::optional<std::string> workspace_id;
  std::optional<std::string> cwd;
  std::optional<std::string> command;
  std::optional<std::string> session_id;
};

// Runs on a thread of its own, since a claude-like launch may wait for its turn; commands for the
// same terminal that arrive meanwhile take effect after it (a second ensure_pty re-attaches).
// `done` gets the outcome on that thread. `app` receives the new session's output events and must
// outlive it.
void ensure_pty(EventSink& app, PtyState& state, const BridgeState& bridge, EnsurePtyRequest request,
                std::function<void(Result<EnsurePtyResult>)> done);
// The same, waiting for the outcome.
Result<EnsurePtyResult> ensure_pty(EventSink& app, PtyState& state, const BridgeState& bridge,
                                   const EnsurePtyRequest& request);

}  // namespace nalvo::pty
