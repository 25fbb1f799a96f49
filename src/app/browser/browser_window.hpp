// The overlay's top-level window "Navegador - Nalvo": the browser's own X11 window embedded in it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

namespace nalvo::app {

class Shell;

inline constexpr const char* browser_window_label = "nalvo-browser";

class BrowserWindow : public QWidget {
 public:
  // `browser` is the X11 window to embed; `owner`, when given, becomes the transient parent;
  // `on_activated` runs each time the window becomes the active one.
  BrowserWindow(Shell& shell, std::uint32_t browser, QWidget* owner, std::function<void()> on_activated);

  // Un-minimizes, shows and focuses the window, with the keyboard going to the browser.
  void bring_forward();

 protected:
  // A close by the user only hides the window and tells the page; the browser keeps its pages and clients.
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The browser's own window gets the keyboard, so keys reach the page without a click first.
  void activated();

  Shell& shell_;
  std::uint32_t browser_;
  std::function<void()> on_activated_;
  QWidget* container_;
};

}  // namespace nalvo::app
