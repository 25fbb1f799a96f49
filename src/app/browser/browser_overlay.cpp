// Starting the overlay browser, finding and embedding its window, and answering opens and closes.
#include "browser/browser_overlay.hpp"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>

#include "browser/browser_arguments.hpp"
#include "browser/x11_windows.hpp"
#include "common/log.hpp"
#include "devtools/devtools_host.hpp"
#include "devtools/overlay_session.hpp"
#include "platform/socket_peer.hpp"
#include "shell/gui_thread.hpp"
#include "shell/shell.hpp"
#include "url/typed_address.hpp"

namespace nalvo::app {

namespace {

constexpr int start_deadline_ms = 60000;
constexpr int window_poll_ms = 100;
constexpr const char* browser_window_class = "nalvo-browser";

// Beside the application's other engine data, and apart from any profile of the user's own chromium.
std::string user_data_folder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/nalvo-browser";
  QDir().mkpath(folder);
  return folder.toStdString();
}

std::string debugging_flags() {
  const char* flags = std::getenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
  return flags ? flags : "";
}

}  // namespace

BrowserOverlay::BrowserOverlay(Shell& shell) : shell_(shell) {}

BrowserOverlay::~BrowserOverlay() {
  *alive_ = false;
  session_.reset();
  client_.reset();
  host_.reset();
  delete window_.data();
}

void BrowserOverlay::open(const std::string& url, const std::string& normalized, std::function<void(Status)> done) {
  waiting_.push_back({false, url, normalized, std::move(done)});
  if (stage_ == Stage::running) serve_waiting();
  else if (stage_ == Stage::stopped) start_browser();
}

void BrowserOverlay::close() {
  if (stage_ == Stage::starting) waiting_.push_back({true, {}, {}, {}});
  else hide_window();
}

void BrowserOverlay::start_browser() {
  stage_ = Stage::starting;
  ++start_count_;
  if (!running_on_x11()) return abandon_start("o navegador precisa de uma sessão X11");
  if (!QFileInfo(browser_program).isExecutable())
    return abandon_start(std::string("Chromium não encontrado em ") + browser_program + " (instale o pacote chromium)");
  BrowserLaunch launch{user_data_folder(), browser_window_class, debugging_flags(), geteuid() == 0};
  if (launch.as_root) log_error("[browser] executando como root: sandbox do Chromium desativado (--no-sandbox)\n");
  if (!host_) {
    host_ = std::make_unique<devtools::DevToolsHost>([alive = alive_](std::function<void()> work) {
      post_to_gui([alive, work = std::move(work)] {
        if (*alive) work();
      });
    });
  }
  // The agents' endpoint is bound before the browser starts: a taken port starts nothing.
  host_->start({browser_program, browser_arguments(launch), debugging_port(launch.debugging_flags), platform::peer_is_same_user},
               [this, this_start = start_count_](Result<std::uint32_t> pid) {
                 if (still_starting(this_start)) on_started(std::move(pid));
               },
               [this, this_start = start_count_](const std::string& how) {
                 if (this_start == start_count_) on_browser_exit(how);
               });
  QTimer::singleShot(start_deadline_ms, this, [this, this_start = start_count_] {
    if (still_starting(this_start))
      abandon_start("o Chromium não abriu sua janela em " + std::to_string(start_deadline_ms / 1000) + " s");
  });
}

bool BrowserOverlay::still_starting(int this_start) const {
  return this_start == start_count_ && stage_ == Stage::starting;
}

void BrowserOverlay::on_started(Result<std::uint32_t> pid) {
  if (!pid) return abandon_start(pid.error());
  browser_pid_ = *pid;
  client_ = host_->connect();
  session_ = std::make_unique<devtools::OverlaySession>(*client_);
  session_->on_address([this](const std::string& address) {
    if (window_) window_->navigation_bar().show_address(QString::fromStdString(address));
  });
  session_->start([this, this_start = start_count_](Result<std::string> page) {
    if (still_starting(this_start)) on_first_page(std::move(page));
  });
}

void BrowserOverlay::on_first_page(Result<std::string> page) {
  if (!page) return abandon_start("o Chromium não respondeu pelo DevTools: " + page.error());
  look_for_window();
}

void BrowserOverlay::look_for_window() {
  std::optional<std::uint32_t> found = pick_browser_window(list_x11_windows(), browser_window_class, browser_pid_);
  if (!found) {
    QTimer::singleShot(window_poll_ms, this, [this, this_start = start_count_] {
      if (still_starting(this_start)) look_for_window();
    });
    return;
  }
  browser_window_ = *found;
  stage_ = Stage::running;
  serve_waiting();
}

void BrowserOverlay::serve_waiting() {
  while (!waiting_.empty() && stage_ == Stage::running) {
    Request request = std::move(waiting_.front());
    waiting_.pop_front();
    serve(request);
  }
}

void BrowserOverlay::serve(Request& request) {
  if (request.close) return hide_window();
  session_->navigate(request.url);
  if (window_) {
    window_->bring_forward();
    log_info("[browser] janela reexibida -> " + request.normalized + "\n");
  } else {
    // Owned by the main window when there is one, so it stays in front of it.
    window_ = new BrowserWindow(shell_, browser_window_, shell_.window(main_window_label), navigation_actions(), [this] {
      if (session_) session_->activate();
    });
    window_->navigation_bar().show_address(QString::fromStdString(session_->address()));
    shell_.add_window(browser_window_label, window_);
    window_->bring_forward();
    log_info("[browser] janela criada -> " + request.normalized + "\n");
  }
  request.done({});
}

// What the bar's buttons and field do to the page the window shows.
NavigationBar::Actions BrowserOverlay::navigation_actions() {
  return {[this](int step) {
            if (session_) session_->step_history(step);
          },
          [this] {
            if (session_) session_->reload();
          },
          [this](const QString& typed) {
            std::optional<std::string> address = url::typed_address(typed.toStdString());
            if (!address || !session_) return;
            session_->navigate(*address);
            if (window_) window_->keyboard_to_page();
          }};
}

void BrowserOverlay::hide_window() {
  if (!window_) return;
  window_->hide();
  log_info("[browser] janela escondida\n");
}

// Every open still waiting gets the reason; closes waiting with them have nothing left to hide.
void BrowserOverlay::abandon_start(const std::string& reason) {
  log_error("[browser] " + reason + "\n");
  std::deque<Request> waiting;
  waiting.swap(waiting_);
  release_browser();
  for (Request& request : waiting)
    if (!request.close) request.done(fail("criar janela do navegador: " + reason));
}

// A browser that exited (a crash, or an agent closing it) takes its window along; the next open starts another.
void BrowserOverlay::on_browser_exit(const std::string& how) {
  if (stage_ == Stage::starting) return abandon_start(how + " ao iniciar");
  bool was_shown = window_ && window_->isVisible();
  log_error("[browser] " + how + "\n");
  release_browser();
  if (was_shown) shell_.emit("browser-closed", nullptr);
}

void BrowserOverlay::release_browser() {
  stage_ = Stage::stopped;
  ++start_count_;
  // The session may be the one reporting right now: what it still has queued goes unheard.
  session_.reset();
  client_.reset();
  // Asked to quit, and killed 3 s later on the host's thread; the next start waits for it there.
  if (host_) host_->stop();
  browser_pid_ = 0;
  if (window_) window_->deleteLater();
  window_ = nullptr;
  browser_window_ = 0;
}

}  // namespace nalvo::app
