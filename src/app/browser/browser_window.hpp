// The overlay's top-level window "Navegador - Nalvo": the shell's navigation bar above the browser's
// own X11 window, embedded in it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "browser/navigation_bar.hpp"

namespace nalvo::app {

class Shell;

inline constexpr const char* browser_window_label = "nalvo-browser";

class BrowserWindow : public QWidget {
 public:
  // `browser` is the X11 window to embed; `owner`, when given, becomes the transient parent; `bar`
  // is what the navigation bar's buttons and field do; `on_activated` runs each time the window
  // becomes the active one with the keyboard going to the page.
  BrowserWindow(Shell& shell, std::uint32_t browser, QWidget* owner, NavigationBar::Actions bar,
                std::function<void()> on_activated);

  // Un-minimizes, shows and focuses the window, with the keyboard going to the browser.
  void bring_forward();
  // The keyboard goes to the page, away from the address field.
  void keyboard_to_page();
  NavigationBar& navigation_bar() { return *bar_; }

 protected:
  // A close by the user only hides the window and tells the page; the browser keeps its pages and clients.
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The browser's own window gets the keyboard, so keys reach the page without a click first; unless
  // the person is typing in the address field.
  void activated();

  Shell& shell_;
  std::uint32_t browser_;
  std::function<void()> on_activated_;
  NavigationBar* bar_;
  QWidget* container_;
};

}  // namespace nalvo::app
