// Embedding the browser's window in a Qt window, and hiding rather than closing it.
#include "browser/browser_window.hpp"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "shell/shell.hpp"
#include "browser/x11_windows.hpp"

namespace nalvo::app {

BrowserWindow::BrowserWindow(Shell& shell, std::uint32_t browser, QWidget* owner, std::function<void()> on_activated)
    : QWidget(owner, Qt::Window),
      shell_(shell),
      browser_(browser),
      on_activated_(std::move(on_activated)),
      container_(QWidget::createWindowContainer(QWindow::fromWinId(browser), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(container_);
  setWindowTitle("Navegador - Nalvo");
  resize(1280, 800);
}

void BrowserWindow::bring_forward() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  if (isActiveWindow()) activated();  // already active: no activation event follows
}

bool BrowserWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) activated();
  return QWidget::event(event);
}

void BrowserWindow::activated() {
  focus_x11_window(browser_);
  on_activated_();
}

void BrowserWindow::closeEvent(QCloseEvent* event) {
  if (shell_.quitting()) {
    event->accept();
    return;
  }
  event->ignore();
  hide();
  shell_.emit("browser-closed", nullptr);
}

}  // namespace nalvo::app
