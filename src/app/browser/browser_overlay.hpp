// The browser overlay "nalvo-browser": Debian's chromium as a child process driven over its DevTools
// pipe, which the agents' endpoint shares; its window embedded under the shell's navigation bar in a
// Qt window that is hidden rather than closed, and started again after the browser has exited.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "browser/browser_window.hpp"
#include "common/result.hpp"

namespace nalvo::devtools {
class DevToolsHost;
class LocalClient;
class OverlaySession;
}  // namespace nalvo::devtools

namespace nalvo::app {

class Shell;

class BrowserOverlay : public QObject {
 public:
  explicit BrowserOverlay(Shell& shell);
  // Ends the browser before its window goes, waiting up to 3 s for it to let go of its profile.
  ~BrowserOverlay() override;

  // GUI thread: shows `url` (already parsed) in the window, starting the browser first when it is not
  // running; `done` gets the answer once the window is there or the start failed.
  void open(const std::string& url, const std::string& normalized, std::function<void(Status)> done);
  // GUI thread: hides the window when it exists; after any open still waiting for the browser.
  void close();

 private:
  enum class Stage { stopped, starting, running };
  struct Request {
    bool close = false;
    std::string url;
    std::string normalized;
    std::function<void(Status)> done;
  };

  void start_browser();
  void on_started(Result<std::uint32_t> pid);
  void on_first_page(Result<std::string> page);
  void look_for_window();
  void serve_waiting();
  void serve(Request& request);
  NavigationBar::Actions navigation_actions();
  void hide_window();
  void abandon_start(const std::string& reason);
  void on_browser_exit(const std::string& how);
  void release_browser();
  // Whether the start numbered `this_start` is still going on: callbacks of an abandoned one do nothing.
  bool still_starting(int this_start) const;

  Shell& shell_;
  Stage stage_ = Stage::stopped;
  int start_count_ = 0;
  std::deque<Request> waiting_;
  // What the host's thread posts runs only while the overlay lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<devtools::DevToolsHost> host_;
  std::shared_ptr<devtools::LocalClient> client_;
  std::unique_ptr<devtools::OverlaySession> session_;
  std::uint32_t browser_pid_ = 0;
  std::uint32_t browser_window_ = 0;
  QPointer<BrowserWindow> window_;
};

}  // namespace nalvo::app
