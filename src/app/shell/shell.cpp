// The shell's start, its command routing, its events and its window registry.
#include "shell/shell.hpp"

#include <linux/close_range.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFile>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>

#include "shell/app_icon.hpp"
#include "browser/browser_overlay.hpp"
#include "common/bridge_token.hpp"
#include "common/log.hpp"
#include "url/browser_url.hpp"
#include "shell/engine_environment.hpp"
#include "shell/scene_graph_choice.hpp"
#include "shell/gui_thread.hpp"
#include "page/main_page.hpp"
#include "shell/main_window.hpp"
#include "page/page_calls.hpp"
#include "page/page_link.hpp"
#include "page/page_scheme.hpp"
#include "platform/process_children.hpp"
#include "shell/shell_plugins.hpp"
#include "shell/shell_updater.hpp"
#include "shell/single_instance.hpp"
#include "update/update_settings.hpp"

// The scripts live in a static library's resources, which must be registered by hand.
static void register_shell_resources() { Q_INIT_RESOURCE(shell_resources); }

namespace nalvo::app {

namespace {

// Sent to the page before the window closes; it answers once its pending writes are answered.
constexpr const char* closing_event = "shell://closing";
constexpr std::chrono::milliseconds page_flush_timeout{3000};
// How long the terminals' programs get to end on their hang-up before a restart kills them.
constexpr std::chrono::milliseconds relaunch_grace{2000};

QString read_resource(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return QString::fromUtf8(file.readAll());
}

// A script that runs in the page's own world before any of its scripts.
QWebEngineScript page_script(const QString& name, const QString& source, bool in_frames) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(in_frames);
  return script;
}

// The page API with the page link's address and secret written in: the script runs in the top frame of
// the application's own page only, so the secret reaches no other page, no URL and no log.
QWebEngineScript shell_api_script(const std::string& origin, std::uint16_t port, const std::string& secret) {
  QString source = read_resource(":/nalvo/shell_api.js");
  source.replace("/*@ORIGIN@*/ ''", QString::fromStdString(Json(origin).dump()));
  source.replace("/*@LINK_ADDRESS@*/ ''", QString::fromStdString(Json("ws://127.0.0.1:" + std::to_string(port) + "/").dump()));
  source.replace("/*@LINK_PROTOCOLS@*/ []", QString::fromStdString(
      Json::array({std::string(page_link_protocol), page_link_secret_protocol(secret)}).dump()));
  source.replace("/*@SOFTWARE_RENDERING@*/ false", software_scene_graph() ? "true" : "false");
  return page_script("nalvo-shell", source, false);
}

}  // namespace

Shell::Shell(int& argc, char** argv) {
  for (int i = 0; i < argc; ++i) arguments_.emplace_back(argv[i]);
  std::error_code error;
  executable_path_ = std::filesystem::read_symlink("/proc/self/exe", error).string();
  register_shell_resources();
  register_page_scheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QCoreApplication::setApplicationName(app_identifier);
  choose_x11_platform();
  application_ = std::make_unique<QApplication>(argc, argv);
  forget_x11_platform_choice();
  choose_scene_graph();
  application_->setWindowIcon(application_icon());
  application_->setQuitOnLastWindowClosed(false);
  start_gui_relay();
  overlay_ = std::make_unique<BrowserOverlay>(*this);
}

Shell::~Shell() = default;

void Shell::single_instance(const std::string& identifier, SecondLaunch on_second_launch) {
  single_instance_ = std::make_unique<SingleInstance>(
      QString::fromStdString(identifier),
      [this, on_second_launch = std::move(on_second_launch)](const QStringList& arguments, const QString& folder) {
        on_second_launch(*this, arguments, folder);
      });
  Result<SingleInstance::Claim> claimed = single_instance_->claim();
  if (claimed && *claimed == SingleInstance::Claim::running) return;
  if (!claimed) log_error("error while running the application: single instance: " + claimed.error() + "\n");
  std::fflush(nullptr);
  std::_Exit(claimed ? 0 : 1);
}

int Shell::run(const ApplicationContext& context) {
  context_ = context;
  update::UpdateSettings update_settings{
      context_.updater.endpoints.empty() ? std::string() : context_.updater.endpoints.front(), context_.updater.pubkey};
  updater_ = std::make_unique<ShellUpdater>(
      std::move(update_settings), context_.version_text, executable_path_,
      [this](const Json& progress) { emit(updater_progress_event, progress); },
      [this](std::function<void()> task) { run_async(std::move(task)); });
  main_profile_ = new QWebEngineProfile(QString::fromStdString(context_.main_window.profile_name), application_.get());
  main_profile_->installUrlSchemeHandler(page_scheme, new PageSchemeHandler(*context_.page, main_profile_));

  main_page_ = new MainPage(main_profile_, context_.access.origin, [this](const QUrl& url) { open_clicked_link(url); });
  // Left to itself, the engine hands a clicked link to a scheme it does not load (ssh:, vscode:,
  // smb:, ...) straight to the system; only the opener, with its allowed schemes, may do that.
  main_page_->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  if (Status linked = start_page_link(); !linked) {
    log_error("error while running the application: page link: " + linked.error() + "\n");
    return 1;
  }
  // In frames too: Ctrl+wheel over an HTML node would zoom the whole page as well.
  if (!context_.main_window.zoom_hot_keys) {
    QString source = read_resource(":/nalvo/zoom_hot_keys_off.js");
    main_page_->scripts().insert(page_script("nalvo-zoom-hot-keys-off", source, true));
  }
  QObject::connect(main_page_, &QWebEnginePage::newWindowRequested,
                   [this](QWebEngineNewWindowRequest& request) { open_clicked_link(request.requestedUrl()); });

  if (setup_) setup_(*this);
  create_main_window();
  int status = application_->exec();
  close_windows();
  if (!relaunch_path_.empty()) {
    // Ending the application shuts the engine down the way a normal exit does, which is what
    // writes the page's storage out; only then is the program started again in this process.
    application_.reset();
    execute_relaunch();
  }
  return status;
}

// Pages go before their profiles, and the profiles are released so their storage is written out.
void Shell::close_windows() {
  quitting_ = true;
  overlay_.reset();  // the browser ends before the window that holds its own
  for (auto& [label, window] : windows_) delete window.data();
  windows_.clear();
  delete main_profile_;
  main_profile_ = nullptr;
}

void Shell::create_main_window() {
  const MainWindowSettings& settings = context_.main_window;
  auto* window = new MainWindow(*this, *main_page_, settings);
  add_window(settings.label, window);
  QUrl page = context_.dev_server.empty()
                  ? QUrl(QString("%1://%2/%3").arg(page_scheme, page_host, QString::fromStdString(settings.page)))
                  : QUrl(QString::fromStdString(context_.dev_server + "/"));
  main_page_->setUrl(page);
  window->show();
  window->activateWindow();
}

// A link the page opens in a new window (target _blank, Ctrl or Shift) goes to the system instead.
void Shell::open_clicked_link(const QUrl& url) {
  if (!has_plugin(Plugin::opener)) return;
  std::string text = url.toString(QUrl::FullyEncoded).toStdString();
  if (opener_allows(text)) QDesktopServices::openUrl(url);
}

void Shell::quit(int status) {
  quitting_ = true;
  application_->exit(status);
}

void Shell::quit_after_page_flush(int status) {
  if (quitting_ || page_flushing_) return;
  if (!page_connected_ || !link_) {
    quit(status);
    return;
  }
  page_flushing_ = true;
  pending_quit_status_ = status;
  link_->post_event(closing_event, "{}");
  // A page that does not answer (hung, paused) must not keep the window open.
  QTimer::singleShot(page_flush_timeout, application_.get(), [this] {
    if (!quitting_) quit(pending_quit_status_);
  });
}

QWidget* Shell::window(const std::string& label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.data();
}

void Shell::add_window(const std::string& label, QWidget* window) { windows_[label] = window; }

// The secret lives only here and in the page's script; a new one is made at every start.
Status Shell::start_page_link() {
  std::string secret = make_random_token();
  PageLink::Handlers handlers;
  handlers.call = [this](PageCall call, CommandAnswer answer) { route_page_call(*this, std::move(call), std::move(answer)); };
  handlers.acknowledge = [this](const PageAcknowledgement& acknowledgement) {
    if (commands_.acknowledge_output)
      commands_.acknowledge_output(states_, acknowledgement.terminal_id, acknowledgement.characters);
  };
  handlers.received = [this](const PageReceipt& receipt) {
    if (commands_.output_received) commands_.output_received(states_, receipt.characters);
  };
  handlers.drawn = [this](const PageDrawn& drawn) {
    if (commands_.set_output_drawn) commands_.set_output_drawn(states_, drawn.terminal_id, drawn.drawn);
  };
  handlers.flushed = [this] {
    post_to_gui([this] {
      if (page_flushing_ && !quitting_) quit(pending_quit_status_);
    });
  };
  handlers.connection = [this](bool connected) {
    page_connected_ = connected;
    if (commands_.set_output_pacing) commands_.set_output_pacing(states_, connected);
  };
  link_ = std::make_unique<PageLink>(secret, std::move(handlers));
  Result<std::uint16_t> port = link_->start();
  if (!port) return std::move(port).take_error();
  main_page_->scripts().insert(shell_api_script(context_.access.origin, *port, secret));
  return {};
}

void Shell::route_command(CommandCall call) {
  const CommandEntry* entry = commands_.find ? commands_.find(call.name) : nullptr;
  if (!entry) {
    call.answer.reject(Json("command " + call.name + " not found"));
    return;
  }
  if (entry->asynchronous) {
    dispatch(std::move(call));  // the dispatcher hands it to the asynchronous pool at once
  } else {
    // In arrival order; a terminal's launch moves to a thread of its own in the core.
    command_thread_.push([this, call = std::move(call)]() mutable { dispatch(std::move(call)); });
  }
}

void Shell::dispatch(CommandCall call) {
  CommandAnswer answer = call.answer;
  std::string name = call.name;
  if (!commands_.dispatch(std::move(call), *this, states_)) answer.reject(Json("command " + name + " not found"));
}

void Shell::emit(const std::string& name, const Json& payload) { emit_serialized(name, json_text(payload)); }

// The link keeps arrival order, whichever threads emit.
void Shell::emit_serialized(const std::string& name, std::string_view payload_json) {
  if (link_) link_->post_event(name, payload_json);
}

void Shell::run_async(std::function<void()> task) { async_pool_.push(std::move(task)); }

Status Shell::open_browser_overlay(const std::string& url) {
  std::string normalized = normalize_url_ ? normalize_url_(url) : url;
  Result<std::string> parsed = url::parse_absolute_url(normalized);
  if (!parsed) return fail("URL invalida: " + parsed.error());
  std::string target = parsed.value();
  // The overlay answers once its browser is up, which may take seconds: this pool thread waits, the GUI does not.
  auto answer = std::make_shared<std::promise<Status>>();
  std::future<Status> answered = answer->get_future();
  post_to_gui([this, target, normalized, answer] {
    if (overlay_) overlay_->open(target, normalized, [answer](Status status) { answer->set_value(std::move(status)); });
  });
  try {
    return answered.get();
  } catch (const std::future_error&) {
    return fail("criar janela do navegador: o aplicativo está fechando");  // dropped with the event loop
  }
}

Status Shell::close_browser_overlay() {
  on_gui_thread([this] {
    if (overlay_) overlay_->close();
    return true;
  });
  return {};
}

Status Shell::relaunch() {
  if (executable_path_.empty()) return fail("reiniciar: caminho do executável desconhecido");
  if (access(executable_path_.c_str(), X_OK) != 0) return fail("reiniciar: " + std::string(std::strerror(errno)));
  relaunch_path_ = executable_path_;
  quit_after_page_flush(0);
  return {};
}

// Runs after the windows and profiles are gone, so the page's storage is on disk first.
void Shell::execute_relaunch() {
  if (single_instance_) single_instance_->release();
  // The waiters of this run's terminals and engines end at exec, and the next image never reaps them.
  platform::end_child_processes(relaunch_grace);
  restore_engine_environment();
  std::vector<char*> argv;
  for (auto& argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  // Nothing of this run may survive into the next: the DevTools port, the bridge, the engine's pipes.
  // Marked close-on-exec rather than closed, so the threads still running never see a dead descriptor.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) close_range(3, ~0U, 0);
  execv(relaunch_path_.c_str(), argv.data());
  log_error("[shell] falha ao reiniciar: " + std::string(std::strerror(errno)) + "\n");
  std::_Exit(1);
}

}  // namespace nalvo::app
