// The page's entries of the terminal commands: shared state first, then the page's arguments.
#include "common/bridge_state.hpp"
#include "common/command_entries.hpp"
#include "pty/ensure_pty.hpp"
#include "pty/session_commands.hpp"

namespace nalvo {

const CommandEntry ensure_pty_entry = {"ensure_pty", false, [](CommandContext& c) -> CommandOutcome {
  AppHandle& app = c.app;
  pty::PtyState& state = c.state<pty::PtyState>("state");
  BridgeState& bridge = c.state<BridgeState>("bridge");
  pty::EnsurePtyRequest request;
  request.id = c.args.text("id");
  request.workspace_id = c.args.optional_text("workspaceId");
  request.cwd = c.args.optional_text("cwd");
  request.command = c.args.optional_text("command");
  request.session_id = c.args.optional_text("sessionId");
  auto result = pty::ensure_pty(app, state, bridge, request);
  if (!result) return std::move(result).take_error();
  return pty::serialize_ensure_pty_result(result.value());
}};

const CommandEntry write_pty_entry = {"write_pty", false, [](CommandContext& c) -> CommandOutcome {
  pty::PtyState& state = c.state<pty::PtyState>("state");
  auto id = c.args.text("id");
  auto data = c.args.text("data");
  return as_outcome(pty::write_pty(state, id, data));
}};

const CommandEntry resize_pty_entry = {"resize_pty", false, [](CommandContext& c) -> CommandOutcome {
  pty::PtyState& state = c.state<pty::PtyState>("state");
  auto id = c.args.text("id");
  auto rows = c.args.u16("rows");
  auto cols = c.args.u16("cols");
  return as_outcome(pty::resize_pty(state, id, rows, cols));
}};

const CommandEntry close_pty_entry = {"close_pty", false, [](CommandContext& c) -> CommandOutcome {
  pty::PtyState& state = c.state<pty::PtyState>("state");
  auto id = c.args.text("id");
  return as_outcome(pty::close_pty(state, id));
}};

const CommandEntry close_workspace_ptys_entry = {
    "close_workspace_ptys", false, [](CommandContext& c) -> CommandOutcome {
      pty::PtyState& state = c.state<pty::PtyState>("state");
      auto workspace_id = c.args.text("workspaceId");
      return as_outcome(pty::close_workspace_ptys(state, workspace_id));
    }};

}  // namespace nalvo
