// The overlay's top-level window "Navegador - Nalvo": the browser's own X11 window embedded in it.
#pragma once

#include <QWidget>
#include <cstdint>

namespace nalvo::app {

class Shell;

inline constexpr const char* browser_window_label = "nalvo-browser";

class BrowserWindow : public QWidget {
 public:
  // `browser` is the X11 window to embed; `owner`, when given, becomes the transient parent.
  BrowserWindow(Shell& shell, std::uint32_t browser, QWidget* owner);

  // Un-minimizes, shows and focuses the window, with the keyboard going to the browser.
  void bring_forward();

 protected:
  // A close by the user only hides the window and tells the page; the browser keeps its pages and clients.
  void closeEvent(QCloseEvent* event) override;

 private:
  Shell& shell_;
  QWidget* container_;
};

}  // namespace nalvo::app
