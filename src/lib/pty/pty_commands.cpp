// The page's entries of the terminal commands: shared state first, then the page's arguments. Each
// answers from its terminal's turn (see TerminalOrder), so none of them holds the command thread.
#include "common/bridge_state.hpp"
#include "common/command_entries.hpp"
#include "pty/ensure_pty.hpp"
#include "pty/session_commands.hpp"

namespace nalvo {
namespace {

// Sends a body's outcome as the call's answer, by its result kind.
template <class T>
std::function<void(T)> sending(CommandReply reply) {
  // The reply moves into the callback, and as_outcome turns the body's result into the call's
  // answer, whether it is an error or a value.
  return [reply = std::move(reply)](T outcome) { reply.send(as_outcome(std::move(outcome))); };
}

}  // namespace

// Each entry reads the state registered as "state", plus "bridge" here. "id" is required, while
// workspaceId, cwd, command and sessionId may be absent. The entry hands its work on and answers
// from the callback.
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
  // The callback owns the deferred reply. On failure it sends the error; otherwise it sends the
  // serialized result of ensure_pty.
  pty::ensure_pty(app, state, bridge, std::move(request), [reply = c.answer_later()](auto result) {
    if (!result) return reply.send(std::move(result).take_error());
    reply.send(pty::serialize_ensure_pty_result(result.value()));
  });
  // Returning answered_later frees the command thread, because the answer comes only from the
  // callback above.
  return CommandContext::answered_later();
}};

const CommandEntry write_pty_entry = {"write_pty", false, [](CommandContext& c) -> CommandOutcome {
  pty::PtyState& state = c.state<pty::PtyState>("state");
  auto id = c.args.text("id");
  auto data = c.args.text("data");
  // The typed data is moved into write_pty, and the Status it reports becomes the answer.
  pty::write_pty(state, id, std::move(data), sending<Status>(c.answer_later()));
  return CommandContext::answered_later();
}};

const CommandEntry resize_pty_entry = {"resize_pty", false, [](CommandContext& c) -> CommandOutcome {
  pty::PtyState& state = c.state<pty::PtyState>("state");
  auto id = c.args.text("id");
  // Rows and cols are read as 16-bit unsigned values, as resize_pty takes them.
  auto rows = c.args.u16("rows");
  auto cols = c.args.u16("cols");
  pty::resize_pty(state, id, rows, cols, sending<Status>(c.answer_later()));
  return CommandContext::answered_later();
}};

const CommandEntry close_pty_entry = {"close_pty", false, [](CommandContext& c) -> CommandOutcome {
  pty::PtyState& state = c.state<pty::PtyState>("state");
  auto id = c.args.text("id");
  pty::close_pty(state, id, sending<Status>(c.answer_later()));
  return CommandContext::answered_later();
}};

const CommandEntry close_workspace_ptys_entry = {
    "close_workspace_ptys", false, [](CommandContext& c) -> CommandOutcome {
      pty::PtyState& state = c.state<pty::PtyState>("state");
      auto workspace_id = c.args.text("workspaceId");
      // The callback here carries a Result<std::uint32_t> rather than a Status, so the answer
      // holds a number on success.
      pty::close_workspace_ptys(state, workspace_id, sending<Result<std::uint32_t>>(c.answer_later()));
      return CommandContext::answered_later();
    }};

}  // namespace nalvo
