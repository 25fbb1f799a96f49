// The setup sequence, in its fixed order; it never fails as a whole.
#include "core/app_setup.hpp"

#include "common/bridge_state.hpp"
#include "common/display_path.hpp"
#include "common/log.hpp"
#include "install/install_cli.hpp"
#include "install/install_skill.hpp"
#include "pty/pty_state.hpp"
#include "store/data_paths.hpp"
#include "store/notes_state.hpp"
#include "store/temporary_files.hpp"

namespace nalvo {
namespace {

// Temporary files of writes that a crash or a kill cut short would otherwise stay for good.
void remove_abandoned_temporaries() {
  // With no data root, nothing is removed and nothing is logged.
  auto root = store::data_root();
  if (!root) return;
  for (const auto& path : store::remove_abandoned_temporaries_below(*root))
    log_info("[store] temporário abandonado removido: " + display_path(path) + "\n");
}

}  // namespace

// `manage` refuses a second object of the same type and its result is ignored here, so calling
// this twice keeps the first objects.
void register_shared_state(StateRegistry& states, std::shared_ptr<bridge::GraphState> graph) {
  states.manage(std::make_shared<pty::PtyState>());
  states.manage(std::move(graph));
  states.manage(std::make_shared<NotesState>());
}

AppServices app_setup(AppHandle& app, StateRegistry& states, std::string bridge_token,
                      std::shared_ptr<bridge::GraphState> graph) {
  AppServices services;
  // Leftover temporaries are removed before the bridge or the watchers start.
  remove_abandoned_temporaries();

  // A failed skill install is only logged; setup continues.
  if (Status skill = install::install_skill(); !skill) {
    log_error("[skill] falha ao instalar skill: " + skill.error() + "\n");
  }

  BridgeState bridge_state;
  // When the CLI install fails, `cli_dir` stays empty.
  if (auto cli_dir = install::install_cli(); cli_dir) {
    bridge_state.cli_dir = *cli_dir;
  } else {
    log_error("[bridge] CLI indisponível: " + cli_dir.error() + "\n");
  }

  // This reads `PtyState` from the registry, so `register_shared_state` must run first. Otherwise
  // `get` returns null and a null pointer is passed on.
  auto server = bridge::start_bridge(app, states.get<pty::PtyState>(), bridge_token, graph);
  if (server) {
    // On failure the port keeps its value of 0, which marks that the bridge did not start.
    bridge_state.port = (*server)->port();
    log_info("[bridge] servidor IPC em 127.0.0.1:" + std::to_string(bridge_state.port) + "\n");
    services.bridge = std::move(server).value();
  } else {
    log_error("[bridge] falha ao subir servidor IPC: " + server.error() + "\n");
  }

  // The token moves into `BridgeState` only after `start_bridge` has been given it.
  bridge_state.token = std::move(bridge_token);
  // `BridgeState` is registered once, after its port and `cli_dir` are settled, so it never
  // changes afterwards.
  states.manage(std::make_shared<BridgeState>(std::move(bridge_state)));

  if (auto root = store::data_root(); root) {
    // The watchers need the `NotesState` that `register_shared_state` provides.
    services.watchers = watch::start_data_watchers(app, states.get<NotesState>(), *root);
  } else {
    log_error("[file-watcher] sem diretorio base; watchers desativados\n");
  }
  return services;
}

}  // namespace nalvo
