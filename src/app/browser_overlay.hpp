// The browser overlay "nalvo-browser": one window over external sites, hidden rather than closed.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <string>

#include "common/result.hpp"

class QWebEngineProfile;
class QWebEngineView;

namespace nalvo::app {

class Shell;

inline constexpr const char* browser_window_label = "nalvo-browser";

class BrowserWindow : public QWidget {
 public:
  BrowserWindow(Shell& shell, QWebEngineProfile& profile, QWidget* owner);
  QWebEngineView& view() { return *view_; }

 protected:
  // A close by the user only hides the window and tells the page.
  void closeEvent(QCloseEvent* event) override;

 private:
  Shell& shell_;
  QWebEngineView* view_;
};

class BrowserOverlay {
 public:
  explicit BrowserOverlay(Shell& shell);
  ~BrowserOverlay();

  // GUI thread: shows `url` in the window, creating it on first use.
  Status open(const QUrl& url, const std::string& normalized);
  // GUI thread: hides the window when it exists.
  void close();

 private:
  Shell& shell_;
  QWebEngineProfile* profile_ = nullptr;  // its own, with no channel and no page scheme
};

}  // namespace nalvo::app
