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

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  shell_.quit(0);
}

}  // namespace nalvo::app
