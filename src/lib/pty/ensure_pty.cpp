// ensure_pty: the session table lookup, the launch, and the hand-over to the output pump.
#include "pty/ensure_pty.hpp"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <thread>

#include "common/bridge_token.hpp"
#include "common/display_path.hpp"
#include "common/log.hpp"
#include "platform/pty_foreground.hpp"
#include "platform/pty_shell.hpp"
#include "pty/csh_start_folder.hpp"
#include "pty/deliver.hpp"
#include "pty/launch_command.hpp"
#include "pty/launch_spacing.hpp"
#include "pty/live_pumps.hpp"
#include "pty/output_pump.hpp"
#include "pty/shell_launch.hpp"
#include "pty/utf8_lossy.hpp"
#include "pty/waited.hpp"
#include "pty/zsh_start_folder.hpp"
#include "store/codex_homes.hpp"
#include "store/home_folder.hpp"

namespace nalvo::pty {
namespace {

// Builds the log prefix from a step name and a terminal id, e.g. "ensure_pty" and "t1" give
// "[ensure_pty:t1] ".
std::string log_tag(const char* name, const std::string& id) { return "[" + std::string(name) + ":" + id + "] "; }

// Step one of ensure_pty: a live session is re-attached; a dead one is dropped. `screen` gets the
// re-attached session's screen.
std::optional<Result<EnsurePtyResult>> reattach_if_alive(PtyState& state, const EnsurePtyRequest& request,
                                                         std::shared_ptr<TerminalScreen>& screen) {
  auto lock = state.lock();
  // A broken table answers with a failure rather than nothing, so the caller does not go on to
  // start a second session.
  if (lock.broken()) return Result<EnsurePtyResult>(fail(broken_table_text));
  auto found = state.sessions.find(request.id);
  if (found == state.sessions.end()) return std::nullopt;
  // Only a reported exit code drops the entry: a failed wait, or a wait that finds the child still
  // running, both count as alive and re-attach.
  Result<std::optional<int>> status = found->second.child->try_wait();
  if (!status || !status.value()) {
    // The re-attaching request's workspace replaces the one stored with the session.
    found->second.workspace_id = request.workspace_id;
    screen = found->second.screen;
    // The ring's text goes back to the caller so the newly bound view can repaint what the
    // terminal already showed.
    std::string text = found->second.scrollback->read_text();
    log_info(log_tag("ensure_pty", request.id) + "reattach\n");
    return Result<EnsurePtyResult>(EnsurePtyResult{true, std::move(text)});
  }
  // Erasing the dead entry lets the caller insert a fresh session under the same id.
  state.sessions.erase(found);
  log_info(log_tag("ensure_pty", request.id) + "processo morto — recriando\n");
  return std::nullopt;
}

// The command after the claude session choice (when it applies), before trimming.
std::string initial_command(const EnsurePtyRequest& request) {
  // No command gives an empty string, which trims to nothing and so means no initial command is
  // logged or run.
  if (!request.command) return {};
  const std::string& command = *request.command;
  // Only a claude-like command with a session id is rewritten; e.g. "claude --model x" with
  // session S and a matching file becomes "claude --resume S --model x".
  if (!is_claude_like(command) || !request.session_id) return command;
  ClaudeSessionMode mode = choose_claude_session_mode(store::home_folder(), *request.session_id);
  log_info(log_tag("create_pty", request.id) + "claude sessao " + *request.session_id + " (" +
           (mode == ClaudeSessionMode::resume ? "resume" : "create") + ")\n");
  return rewrite_claude_command(command, *request.session_id, mode);
}

// This process's PATH, or empty when unset or not valid UTF-8.
std::string own_path() {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string text(path);
  // A PATH that lossy conversion would alter is not valid UTF-8 and is dropped, leaving
  // terminal_path only the companion folder.
  return utf8_lossy(text) == text ? text : std::string();
}

// How the user's shell starts with the command; logged when the command must run in /bin/sh.
// `user` gets the start-up folders made for it.
ShellLaunch start_shell(const std::string& id, const std::string& command, const std::string& path,
                        UserStartup& user) {
  std::string shell = platform::user_shell();
  ShellFamily family = shell_family(shell);
  if (family == ShellFamily::zsh) {
    // A zsh gets its own start folder, and any ZDOTDIR the user set is remembered in `user`.
    user.zsh_own = zsh_start_folder();
    if (const char* dotdir = std::getenv("ZDOTDIR")) user.zsh_user = dotdir;
  }
  // A csh folder is made only with a non-empty path, since its .login puts that path in front of
  // the user's.
  if (family == ShellFamily::csh && !path.empty()) user.csh_own = csh_start_folder(path);
  // ENV is recorded for every shell family, not only for zsh or csh.
  if (const char* env = std::getenv("ENV")) user.env = env;
  ShellLaunch launch = shell_launch(shell, command, path, user);
  if (launch.command_in_sh)
    log_info(log_tag("create_pty", id) + "comando inicial em /bin/sh: " + shell + " não é suportado\n");
  return launch;
}

platform::PtyCommand build_command(const BridgeState& bridge, const EnsurePtyRequest& request,
                                   const std::string& trimmed_command, UserStartup& user) {
  std::optional<std::string> cli_dir;
  // The companion folder is passed in its display form, which terminal_path puts first in PATH.
  if (bridge.cli_dir) cli_dir = display_path(*bridge.cli_dir);
  std::string path = terminal_path(cli_dir, own_path());
  ShellLaunch launch = start_shell(request.id, trimmed_command, path, user);
  platform::PtyCommand command;
  command.program = std::move(launch.program);
  command.args = std::move(launch.args);
  // Without a requested cwd the USERPROFILE folder is used; with neither, `cwd` keeps its default.
  if (request.cwd) command.cwd = *request.cwd;
  else if (const char* profile = std::getenv("USERPROFILE")) command.cwd = profile;
  command.env.emplace_back("NALVO_NODE_ID", request.id);
  command.env.emplace_back("NALVO_PORT", std::to_string(bridge.port));
  // Each terminal gets a token derived from the bridge token and its own id.
  command.env.emplace_back("NALVO_TOKEN", derive_terminal_token(bridge.token, request.id));
  // PATH is set only when non-empty.
  if (!path.empty()) command.env.emplace_back("PATH", path);
  // The launch's own variables come after the NALVO ones and PATH.
  command.env.insert(command.env.end(), launch.env.begin(), launch.env.end());
  command.startup = std::move(launch.startup);
  return command;
}

// A shell that never started leaves the folder made for it.
void remove_unread_start_folder(const UserStartup& user) {
  // The error_code overload keeps remove_all from throwing; a folder that cannot be removed is
  // left as it is.
  std::error_code ignored;
  for (const auto& folder : {user.zsh_own, user.csh_own})
    if (folder) std::filesystem::remove_all(*folder, ignored);
}

Error launch_failure(const std::string& id, std::string message) {
  log_error(log_tag("create_pty", id) + message + "\n");
  return fail(std::move(message));
}

// The body of ensure_pty, in the terminal's turn.
Result<EnsurePtyResult> reattach_or_start(EventSink& app, PtyState& state, const BridgeState& bridge,
                                          const EnsurePtyRequest& request) {
  std::shared_ptr<TerminalScreen> reattached;
  if (auto answered = reattach_if_alive(state, request, reattached)) {
    // The view being bound listens already; it shows the mark its screen still has.
    if (reattached && reattached->told_asking()) emit_screen_asks(app, request.id);
    return std::move(*answered);
  }
  const std::string& id = request.id;
  log_info(log_tag("create_pty", id) + "iniciando...\n");
  std::string command = initial_command(request);
  // A codex terminal's own home gets the user's codex sign-in and settings before codex reads them.
  store::link_user_codex_files(id);
  // May sleep up to LaunchSpacing::gap; this body runs on the terminal's own thread, so only later
  // commands for this id wait.
  if (request.command && is_claude_like(*request.command)) claude_launch_spacing().wait_turn();

  // 24 rows by 80 columns, the same size the screen is opened with below.
  auto pair = platform::open_pty_pair(platform::PtySize{24, 80, 0, 0});
  if (!pair) return launch_failure(id, "Falha ao abrir PTY: " + pair.error());
  std::string trimmed = trim_blanks(command);
  if (!trimmed.empty()) log_info(log_tag("create_pty", id) + "comando inicial: " + trimmed + "\n");
  UserStartup user;
  auto child = (*pair)->spawn(build_command(bridge, request, trimmed, user));
  if (!child) {
    // The shell never ran, so nothing will read and remove the start folders that build_command
    // made in `user`.
    remove_unread_start_folder(user);
    return launch_failure(id, "Falha ao iniciar o shell: " + child.error());
  }
  (*pair)->release_child_side();
  auto reader = (*pair)->master().clone_reader();
  if (!reader) return fail("Falha ao clonar reader: " + reader.error());
  auto writer = (*pair)->master().take_writer();
  if (!writer) return fail("Falha ao pegar writer: " + writer.error());

  auto ring = std::make_shared<ScrollbackRing>();
  PtySession session;
  session.workspace_id = request.workspace_id;
  // The input shares the table's input wait, which bounds how long a write to a terminal that does
  // not read may take.
  session.writer = std::make_shared<TerminalInput>(std::move(writer.value()), state.input_wait);
  session.master = (*pair)->take_master();
  session.child = std::move(child.value());
  session.scrollback = ring;
  // The same credit goes to the session and to the pump, which spends it as output flows.
  auto credit = state.credits.open(id);
  session.credit = credit;
  // An unknown executable stays empty, which makes shell_at_prompt answer false so deliveries are
  // typed, never shown.
  session.shell_executable = platform::process_executable(session.child->pid()).value_or("");
  // The quiet callback captures `state` by reference, so the table must outlive the screen.
  auto screen = state.screens.open(id, 24, 80, app, [&state](const std::shared_ptr<TerminalScreen>& quiet) {
    attend_quiet_terminal(state, quiet);
  });
  session.screen = screen;
  {
    auto lock = state.lock();
    if (lock.broken()) return fail(broken_table_text);
    // insert_or_assign replaces any entry already under this id.
    state.sessions.insert_or_assign(id, std::move(session));
  }
  try {
    // The LivePump moved into the lambda counts this pump as running until the thread's lambda is
    // destroyed, after run_pty_output_pump returns.
    std::thread([&app, id, reader = std::move(reader.value()), ring, credit, screen, running = LivePump()]() mutable {
      run_pty_output_pump(app, id, std::move(reader), ring, std::move(credit), std::move(screen));
    }).detach();
  } catch (const std::system_error& error) {
    // Without a pump the terminal would show nothing: take the session back out.
    auto lock = state.lock();
    auto found = state.sessions.find(id);
    // Comparing the ring removes only this launch's session, not one that a later command inserted
    // under the same id.
    if (found != state.sessions.end() && found->second.scrollback == ring) state.sessions.erase(found);
    return fail("Falha ao iniciar leitura do terminal: " + std::string(error.what()));
  }
  log_info(log_tag("create_pty", id) + "ok\n");
  // A new session reports no re-attach and an empty scrollback.
  return EnsurePtyResult{false, ""};
}

}  // namespace

// The result as a JSON object with the keys "reattached" and "scrollback".
Json serialize_ensure_pty_result(const EnsurePtyResult& result) {
  Json record = Json::object();
  record["reattached"] = result.reattached;
  record["scrollback"] = result.scrollback;
  return record;
}

void ensure_pty(EventSink& app, PtyState& state, const BridgeState& bridge, EnsurePtyRequest request,
                std::function<void(Result<EnsurePtyResult>)> done) {
  std::string id = request.id;
  // The order queue runs this after earlier work for the same id; `bridge` is copied and `request`
  // moved, so neither need outlive the call.
  state.order.launch(id, [&app, &state, bridge, request = std::move(request), done = std::move(done)] {
    try {
      done(reattach_or_start(app, state, bridge, request));
    } catch (const std::exception& error) {
      // A standard exception thrown by the body still reaches `done` as a failure.
      done(fail(error.what()));
    }
  });
}

Result<EnsurePtyResult> ensure_pty(EventSink& app, PtyState& state, const BridgeState& bridge,
                                   const EnsurePtyRequest& request) {
  // The blocking form hands the asynchronous one a callback, `tell`, and returns the outcome it
  // receives.
  return wait_for_outcome<Result<EnsurePtyResult>>([&](auto tell) { ensure_pty(app, state, bridge, request, tell); });
}

}  // namespace nalvo::pty
