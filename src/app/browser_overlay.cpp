// Creation, re-showing and hiding of the browser overlay, with its navigation bar.
#include "browser_overlay.hpp"

#include <QCloseEvent>
#include <QFile>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "common/log.hpp"
#include "shell.hpp"

namespace nalvo::app {

namespace {

// Builds a script from the bundled resource that runs when each document is created, in the page's
// main JavaScript world and only in the top frame, so it shares globals with the site the overlay
// shows.
QWebEngineScript navigation_bar_script() {
  QFile file(":/nalvo/browser_bar.js");
  file.open(QIODevice::ReadOnly);
  QWebEngineScript script;
  script.setName("nalvo-navigation-bar");
  script.setSourceCode(QString::fromUtf8(file.readAll()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

BrowserWindow::BrowserWindow(Shell& shell, QWebEngineProfile& profile, QWidget* owner)
    : QWidget(owner, Qt::Window), shell_(shell), view_(new QWebEngineView(this)) {
  // The page is parented to the view, so it is deleted with it. The script is inserted before
  // setPage, so the first load already gets it.
  auto* page = new QWebEnginePage(&profile, view_);
  page->scripts().insert(navigation_bar_script());
  view_->setPage(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setWindowTitle("Navegador - Nalvo");
  resize(1280, 800);
}

// When the shell is quitting, the close goes through. Otherwise the window survives hidden, so a
// later open() finds it under its label and only changes its URL.
void BrowserWindow::closeEvent(QCloseEvent* event) {
  if (shell_.quitting()) {
    event->accept();
    return;
  }
  event->ignore();
  hide();
  shell_.emit("browser-closed", nullptr);
}

BrowserOverlay::BrowserOverlay(Shell& shell) : shell_(shell) {}

BrowserOverlay::~BrowserOverlay() { delete profile_; }

Status BrowserOverlay::open(const QUrl& url, const std::string& normalized) {
  // A window already registered under the label is reused. Its URL is replaced and the minimized
  // bit is masked out before show, raise and activate, so it returns at its normal state.
  if (auto* existing = static_cast<BrowserWindow*>(shell_.window(browser_window_label))) {
    existing->view().setUrl(url);
    existing->setWindowState(existing->windowState() & ~Qt::WindowMinimized);
    existing->show();
    existing->raise();
    existing->activateWindow();
    log_info("[browser] janela reexibida -> " + normalized + "\n");
    return {};
  }
  // The profile is created once, on first use, and shared by later windows. A named profile keeps
  // its own on-disk storage apart from the default one.
  if (!profile_) profile_ = new QWebEngineProfile(QStringLiteral("nalvo-browser"), QCoreApplication::instance());
  // Owned by the main window when there is one, so it stays in front of it.
  auto* window = new BrowserWindow(shell_, *profile_, shell_.window(main_window_label));
  window->view().setUrl(url);
  // Registering under the label is what lets the next open() and close() find this window.
  shell_.add_window(browser_window_label, window);
  window->show();
  window->activateWindow();
  log_info("[browser] janela criada -> " + normalized + "\n");
  return {};
}

// This only hides the window; the window and its page stay alive to be shown again.
void BrowserOverlay::close() {
  QWidget* window = shell_.window(browser_window_label);
  if (!window) return;
  window->hide();
  log_info("[browser] janela escondida\n");
}

}  // namespace nalvo::app
