// The main window "main": one web view on the application's own page.
#pragma once

#include <QMainWindow>

#include "shell/app_config.hpp"

class QWebEnginePage;
class QWebEngineView;

namespace nalvo::app {

class Shell;

class MainWindow : public QMainWindow {
 public:
  MainWindow(Shell& shell, QWebEnginePage& page, const MainWindowSettings& settings);

 protected:
  // Closing the main window ends the application, whatever else is open or hidden, once the page
  // has sent its pending writes.
  void closeEvent(QCloseEvent* event) override;

 private:
  Shell& shell_;
  QWebEngineView* view_;
};

}  // namespace nalvo::app
