// Embedding the browser's window in a Qt window, and hiding rather than closing it.
#include "browser_window.hpp"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "shell.hpp"

namespace nalvo::app {

// QWindow::fromWinId wraps the foreign window by its id, and createWindowContainer lets it sit in
// a Qt layout as a child of this widget.
BrowserWindow::BrowserWindow(Shell& shell, std::uint32_t browser, QWidget* owner)
    : QWidget(owner, Qt::Window),
      shell_(shell),
      container_(QWidget::createWindowContainer(QWindow::fromWinId(browser), this)) {
  // StrongFocus lets the container accept the keyboard focus that bring_forward hands it.
  container_->setFocusPolicy(Qt::StrongFocus);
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
  container_->setFocus();
}

// Unless the shell is quitting, the close is refused and the window is just hidden, so the
// embedded window stays in place.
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
