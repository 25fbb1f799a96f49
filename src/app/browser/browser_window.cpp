// The navigation bar above the browser's embedded window, hiding rather than closing, and where the keyboard goes.
#include "browser/browser_window.hpp"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "browser/x11_windows.hpp"
#include "shell/shell.hpp"

namespace nalvo::app {

BrowserWindow::BrowserWindow(Shell& shell, std::uint32_t browser, QWidget* owner, NavigationBar::Actions bar,
                             std::function<void()> on_activated)
    : QWidget(owner, Qt::Window),
      shell_(shell),
      browser_(browser),
      on_activated_(std::move(on_activated)),
      bar_(new NavigationBar(std::move(bar), this)),
      container_(QWidget::createWindowContainer(QWindow::fromWinId(browser), this)) {
  // The bar and the embedded window share one column with no margins or spacing; stretch 1 gives
  // the container all extra height while the bar keeps its fixed height.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(container_, 1);
  setWindowTitle("Navegador - Nalvo");
  resize(1280, 800);
}

// The field lets go first and shows the page's address again, so activated() below sends the
// keyboard to the page rather than back to the bar.
void BrowserWindow::bring_forward() {
  bar_->stop_editing();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  // Qt sends WindowActivate only when activation changes, so a window that is already active would
  // otherwise never run activated() and on_activated_.
  if (isActiveWindow()) activated();  // already active: no activation event follows
}

void BrowserWindow::keyboard_to_page() {
  bar_->stop_editing();
  focus_x11_window(browser_);
}

bool BrowserWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) activated();
  return QWidget::event(event);
}

void BrowserWindow::activated() {
  // While the address field holds the focus, the X keyboard goes to the bar's own window and
  // on_activated_ does not run.
  if (bar_->editing()) return bar_->take_keyboard();
  focus_x11_window(browser_);
  on_activated_();
}

// A close is accepted only while the shell is quitting; otherwise it is ignored, so the widget and
// its embedded window live on hidden, and the shell emits "browser-closed" with a null payload.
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
