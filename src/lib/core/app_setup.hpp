// Start-up of the back end: the shared state, and the setup hook that runs before any page call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_server.hpp"
#include "bridge/graph_state.hpp"
#include "common/app_handle.hpp"
#include "common/state_registry.hpp"
#include "watch/folder_watcher.hpp"

namespace nalvo {

// What the setup hook started; the shell keeps it for the life of the process.
struct AppServices {
  std::unique_ptr<bridge::BridgeServer> bridge;
  std::vector<std::unique_ptr<watch::FolderWatcher>> watchers;
};

// Registers a new PtyState, the given GraphState and a new NotesState, in that order.
void register_shared_state(StateRegistry& states, std::shared_ptr<bridge::GraphState> graph);

// The setup hook: removes the temporary files of writes that never finished, installs the skill
// and the companion, starts the bridge, registers BridgeState and starts the four folder
// watchers. Each failing step is logged and skipped.
AppServices app_setup(AppHandle& app, StateRegistry& states, std::string bridge_token,
                      std::shared_ptr<bridge::GraphState> graph);

}  // namespace nalvo
