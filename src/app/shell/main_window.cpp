// Size, title and behaviour of the main window.
#include "shell/main_window.hpp"

#include <QCloseEvent>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "shell/shell.hpp"

namespace nalvo::app {

MainWindow::MainWindow(Shell& shell, QWebEnginePage& page, const MainWindowSettings& settings)
    : shell_(shell), view_(new QWebEngineView(this)) {
  page.setParent(view_);
  view_->setPage(&page);
  view_->setAcceptDrops(settings.file_drop);
  setCentralWidget(view_);
  setWindowTitle(QString::fromStdString(settings.title));
  setMinimumSize(settings.min_width, settings.min_height);
  resize(settings.width, settings.height);
}

// The window stays until the page has written what it holds; quitting then takes it down.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (shell_.quitting()) {
    event->accept();
    return;
  }
  event->ignore();
  shell_.quit_after_page_flush(0);
}

}  // namespace nalvo::app
