// The desktop shell over Qt WebEngine: plug-ins, shared state, windows, command threads, events.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "shell/app_config.hpp"
#include "shell/command_threads.hpp"
#include "common/app_handle.hpp"
#include "common/command.hpp"
#include "common/state_registry.hpp"

class QWebEngineProfile;
class QWebEnginePage;

namespace nalvo::app {

class SingleInstance;
class PageLink;
class BrowserOverlay;
class MainWindow;
class ShellUpdater;

enum class Plugin { opener, clipboard, dialog, updater, process };

// The named commands as the shell sees them: lookup by name, and the one handler of every call; and
// the page link's own messages, which are no commands: output the page took in or received, a page
// come or gone.
struct CommandTable {
  const CommandEntry* (*find)(std::string_view name);
  bool (*dispatch)(CommandCall call, AppHandle& app, const StateRegistry& states);
  void (*acknowledge_output)(const StateRegistry& states, const std::string& terminal_id, std::uint64_t count);
  void (*output_received)(const StateRegistry& states, std::uint64_t count);
  void (*set_output_drawn)(const StateRegistry& states, const std::string& terminal_id, bool drawn);
  void (*set_output_pacing)(const StateRegistry& states, bool page_connected);
};

class Shell;
using SecondLaunch = std::function<void(Shell& shell, const QStringList& arguments, const QString& folder)>;
using SetupHook = std::function<void(Shell& shell)>;
using UrlNormalizer = std::function<std::string(const std::string& url)>;

class Shell final : public AppHandle {
 public:
  Shell(int& argc, char** argv);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Registration, before `run`, in the order the program wants. When another instance runs,
  // `single_instance` hands this launch to it and ends the process with status 0; when this
  // process can neither run nor hand over, it says why and ends with status 1.
  void single_instance(const std::string& identifier, SecondLaunch on_second_launch);
  void plugin(Plugin plugin) { plugins_.insert(plugin); }
  bool has_plugin(Plugin plugin) const { return plugins_.count(plugin) != 0; }
  StateRegistry& states() { return states_; }
  void setup(SetupHook hook) { setup_ = std::move(hook); }
  void invoke_handler(CommandTable commands) { commands_ = commands; }
  void browser_url_normalizer(UrlNormalizer normalize) { normalize_url_ = std::move(normalize); }

  // Runs the setup hook once, opens the main window and runs the event loop; the exit status.
  int run(const ApplicationContext& context);

  // What the core asks of the shell (any thread).
  void emit(const std::string& name, const Json& payload) override;
  void emit_serialized(const std::string& name, std::string_view payload_json) override;
  void run_async(std::function<void()> task) override;
  Status open_browser_overlay(const std::string& url) override;
  Status close_browser_overlay() override;

  // Any thread, once `run` has begun: hands a named command to its thread, or rejects an unknown one.
  void route_command(CommandCall call);
  const ApplicationContext& context() const { return context_; }

  // GUI thread only.
  QWidget* window(const std::string& label) const;
  void add_window(const std::string& label, QWidget* window);
  // The updater plug-in's state; made by `run`, so only once the configuration is known.
  ShellUpdater& updater() { return *updater_; }
  bool quitting() const { return quitting_; }
  void quit(int status);
  // Quits once the page has sent its pending writes and has their answers, or after a bounded wait.
  void quit_after_page_flush(int status);
  // Ends the event loop and then re-executes the program, after freeing the single-instance name.
  Status relaunch();

 private:
  void create_main_window();
  void close_windows();
  [[noreturn]] void execute_relaunch();
  void open_clicked_link(const QUrl& url);
  void dispatch(CommandCall call);
  Status start_page_link();

  std::unique_ptr<QApplication> application_;
  std::vector<std::string> arguments_;
  std::unique_ptr<SingleInstance> single_instance_;
  std::set<Plugin> plugins_;
  StateRegistry states_;
  SetupHook setup_;
  CommandTable commands_{};
  UrlNormalizer normalize_url_;
  ApplicationContext context_;

  WorkerPool command_thread_{1};
  // One thread: the browser's opens and closes reach its window in the order they arrived.
  WorkerPool async_pool_{1};

  QWebEngineProfile* main_profile_ = nullptr;
  QWebEnginePage* main_page_ = nullptr;
  std::unique_ptr<PageLink> link_;  // set once, before any thread can emit
  std::unique_ptr<BrowserOverlay> overlay_;
  std::map<std::string, QPointer<QWidget>> windows_;
  std::unique_ptr<ShellUpdater> updater_;
  bool quitting_ = false;
  bool page_flushing_ = false;
  int pending_quit_status_ = 0;
  std::atomic<bool> page_connected_{false};
  // The executable's real path, read at start-up: an update renamed over it leaves /proc/self/exe
  // pointing at the old, deleted file, while this path names the new one.
  std::string executable_path_;
  std::string relaunch_path_;  // set when the page asked for a restart
};

}  // namespace nalvo::app
