// Finding the overlay browser's own window among the X11 windows of the display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nalvo::app {

struct X11Window {
  std::uint32_t id = 0;
  std::string wm_class;               // WM_CLASS as stored: instance, NUL, class, NUL
  std::optional<std::uint32_t> pid;   // _NET_WM_PID, when the window carries it
  bool viewable = false;
};

// The class part of a WM_CLASS value.
std::string wm_class_name(std::string_view property);

// The browser's window: viewable, of class `window_class`, of process `pid` when the window names one.
// Its unmapped group leader carries the same class, so being viewable is what tells them apart.
std::optional<std::uint32_t> pick_browser_window(const std::vector<X11Window>& windows, std::string_view window_class,
                                                 std::uint32_t pid);

// Whether the application draws its windows through X11, which embedding another program's window needs.
bool running_on_x11();

// Gives the keyboard to window `id`, which must be viewable. GUI thread.
void focus_x11_window(std::uint32_t id);

// Whether the keyboard is on window `id` or one inside it. GUI thread.
bool x11_focus_within(std::uint32_t id);

// Whether the xcb event `event` tells that window `id` lost the keyboard to another window.
bool x11_focus_left(const void* event, std::uint32_t id);

// The windows of the application's display, from the root down `depth` levels (window managers put
// client windows inside frames); none without X11. GUI thread.
std::vector<X11Window> list_x11_windows(int depth = 3);

}  // namespace nalvo::app
