// The program's entry and start-up order: engine environment, shared state, plug-ins, setup, event loop.
#include "shell/run.hpp"

#include <QWidget>
#include <cstdio>
#include <optional>

#include "shell/app_config.hpp"
#include "bridge/browser_url.hpp"
#include "bridge/graph_state.hpp"
#include "common/bridge_token.hpp"
#include "common/log.hpp"
#include "shell/config_thread.hpp"
#include "core/app_setup.hpp"
#include "core/dispatcher.hpp"
#include "shell/engine_environment.hpp"
#include "shell/shell.hpp"

namespace nalvo::app {

namespace {

// A second launch only asks the running main window for the focus; its arguments are dropped.
void on_second_instance(Shell& shell, const QStringList&, const QString&) {
  if (QWidget* main = shell.window(main_window_label)) main->activateWindow();
}

[[noreturn]] void stop_start_up(const std::string& message) {
  log_error(message + "\n");
  std::fflush(nullptr);
  std::_Exit(101);
}

// The configuration, built on its own thread with an 8 MiB stack.
ApplicationContext build_configuration(const PageAssetTable& page) {
  std::optional<ApplicationContext> context;
  std::string failure;
  bool ran = run_on_config_thread([&] {
    try {
      context = build_application_context(page);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  });
  if (!ran) stop_start_up("unable to create thread with 8MiB stack");
  if (!context) stop_start_up("the generated configuration failed during creation: " + failure);
  return std::move(*context);
}

}  // namespace

int run(int& argc, char** argv) {
  if (!prepare_engine_environment()) stop_start_up("failed to set WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
  auto graph = std::make_shared<bridge::GraphState>();
  std::string bridge_token = make_bridge_token();

  Shell shell(argc, argv);
  shell.single_instance(app_identifier, on_second_instance);
  shell.plugin(Plugin::opener);
  shell.plugin(Plugin::clipboard);
  shell.plugin(Plugin::dialog);
  shell.plugin(Plugin::updater);
  shell.plugin(Plugin::process);

  register_shared_state(shell.states(), graph);

  // The hook takes over the token and the first reference to the graph; what it started
  // (bridge server, watchers) lives as long as the process.
  AppServices services;
  shell.setup([&services, token = std::move(bridge_token), graph = std::move(graph)](Shell& app) mutable {
    services = app_setup(app, app.states(), std::move(token), std::move(graph));
  });
  shell.invoke_handler(CommandTable{find_command, dispatch_command, acknowledge_output, output_received,
                                  set_output_drawn, set_output_pacing});
  shell.browser_url_normalizer([](const std::string& url) { return bridge::normalize_browser_url(url); });

  ApplicationContext context = build_configuration(embedded_page_assets());
  int status = shell.run(context);
  // Sessions, bridge and watchers end with the process: their threads are never joined.
  std::fflush(nullptr);
  std::_Exit(status);
}

int launch_app(int& argc, char** argv) { return run(argc, argv); }

int start_runtime(int argc, char** argv) { return launch_app(argc, argv); }

}  // namespace nalvo::app
