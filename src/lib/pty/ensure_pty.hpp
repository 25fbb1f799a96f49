// ensure_pty: re-attach to a terminal's live session, or start a new one.
#pragma once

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

// `app` receives the new session's output events and must outlive it.
Result<EnsurePtyResult> ensure_pty(EventSink& app, PtyState& state, const BridgeState& bridge,
                                   const EnsurePtyRequest& request);

}  // namespace nalvo::pty
