// Reading the window tree and its WM_CLASS, _NET_WM_PID and map state over the application's xcb connection.
#include "browser/x11_windows.hpp"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace nalvo::app {

namespace {

// libxcb allocates replies with malloc and leaves them to the caller to free; this owner frees
// them, and a null reply, from a failed request, stays an empty pointer.
template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
XcbReply<Reply> owned(Reply* reply) {
  return XcbReply<Reply>(reply, &std::free);
}

// Null without a GUI application or when it does not run on the X11 platform; every caller then
// does nothing or answers empty.
xcb_connection_t* x11_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// only_if_exists is 1, so a missing atom is not created and comes back as XCB_ATOM_NONE, the same
// answer a failed request gives.
xcb_atom_t intern(xcb_connection_t* connection, std::string_view name) {
  auto reply = owned(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The children of every window in `parents`, asked for all at once so the level costs one round trip.
std::vector<xcb_window_t> children_of(xcb_connection_t* connection, const std::vector<xcb_window_t>& parents) {
  std::vector<xcb_query_tree_cookie_t> cookies;
  for (xcb_window_t parent : parents) cookies.push_back(xcb_query_tree(connection, parent));
  std::vector<xcb_window_t> children;
  for (auto cookie : cookies) {
    auto reply = owned(xcb_query_tree_reply(connection, cookie, nullptr));
    // A window destroyed between being listed and being asked gives an error and so a null reply;
    // it adds no children.
    if (!reply) continue;
    xcb_window_t* list = xcb_query_tree_children(reply.get());
    children.insert(children.end(), list, list + xcb_query_tree_children_length(reply.get()));
  }
  return children;
}

// Three requests per window are all sent before any reply is awaited, then collected in the same
// order, asked[i] matching ids[i].
std::vector<X11Window> describe(xcb_connection_t* connection, const std::vector<xcb_window_t>& ids, xcb_atom_t pid_atom) {
  struct Asked {
    xcb_get_property_cookie_t wm_class, pid;
    xcb_get_window_attributes_cookie_t attributes;
  };
  std::vector<Asked> asked;
  // WM_CLASS is read as type STRING up to 256 four-byte units, 1024 bytes; _NET_WM_PID as one
  // CARDINAL.
  for (xcb_window_t id : ids)
    asked.push_back({xcb_get_property(connection, 0, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                     xcb_get_property(connection, 0, id, pid_atom, XCB_ATOM_CARDINAL, 0, 1),
                     xcb_get_window_attributes(connection, id)});
  std::vector<X11Window> windows;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The defaults, empty class, no pid and not viewable, stand whenever a reply fails, as for a
    // window that vanished meanwhile.
    X11Window window{ids[i], {}, std::nullopt, false};
    if (auto reply = owned(xcb_get_property_reply(connection, asked[i].wm_class, nullptr)))
      window.wm_class.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // One 32-bit CARDINAL is 4 bytes; a window without the property gives length 0 and keeps no
    // pid.
    if (auto reply = owned(xcb_get_property_reply(connection, asked[i].pid, nullptr));
        reply && xcb_get_property_value_length(reply.get()) == 4)
      window.pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    if (auto reply = owned(xcb_get_window_attributes_reply(connection, asked[i].attributes, nullptr)))
      window.viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
    windows.push_back(std::move(window));
  }
  return windows;
}

}  // namespace

// "xterm\0XTerm\0" has its first NUL at 5, leaving "XTerm\0", so the answer is "XTerm". A value
// with no NUL at all answers empty; one without the final NUL yields the whole rest.
std::string wm_class_name(std::string_view property) {
  std::size_t instance_end = property.find('\0');
  if (instance_end == std::string_view::npos) return {};
  std::string_view rest = property.substr(instance_end + 1);
  return std::string(rest.substr(0, rest.find('\0')));
}

// The first match in list order wins; a window without _NET_WM_PID passes on class alone, while
// one naming another pid is skipped.
std::optional<std::uint32_t> pick_browser_window(const std::vector<X11Window>& windows, std::string_view window_class,
                                                 std::uint32_t pid) {
  for (const X11Window& window : windows) {
    if (!window.viewable || wm_class_name(window.wm_class) != window_class) continue;
    if (window.pid && *window.pid != pid) continue;
    return window.id;
  }
  return std::nullopt;
}

bool running_on_x11() { return x11_connection() != nullptr; }

// With revert-to-parent, the focus falls to the window's parent if it becomes unviewable; the
// flush sends the request now instead of leaving it buffered.
void focus_x11_window(std::uint32_t id) {
  if (xcb_connection_t* connection = x11_connection()) {
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    xcb_flush(connection);
  }
}

bool x11_focus_within(std::uint32_t id) {
  xcb_connection_t* connection = x11_connection();
  if (!connection) return false;
  auto focus = owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  // Up from the focused window: a browser keeps the focus on a window of its own inside the one embedded.
  for (xcb_window_t window = focus ? focus->focus : XCB_WINDOW_NONE; window > XCB_INPUT_FOCUS_POINTER_ROOT;) {
    if (window == id) return true;
    auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    // Reaching a top-level window, one whose parent is the root, without meeting `id` means the
    // focus lies elsewhere; a failed query also answers false.
    if (!tree || tree->parent == tree->root) return false;
    window = tree->parent;
  }
  return false;
}

bool x11_focus_left(const void* event, std::uint32_t id) {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  // The top bit of response_type marks events sent with SendEvent; masking it off lets those count
  // as focus changes too.
  if ((generic->response_type & 0x7f) != XCB_FOCUS_OUT) return false;
  const auto* out = static_cast<const xcb_focus_out_event_t*>(event);
  // Grabs lend the keyboard for a moment; pointer and inferior details leave it where it was.
  return out->event == id && out->mode == XCB_NOTIFY_MODE_NORMAL && out->detail != XCB_NOTIFY_DETAIL_POINTER &&
         out->detail != XCB_NOTIFY_DETAIL_INFERIOR;
}

// Level by level from each screen's root, which is itself not listed: depth 3 yields the roots'
// children, grandchildren and great-grandchildren, each level with one round trip for the tree and
// one for the descriptions.
std::vector<X11Window> list_x11_windows(int depth) {
  xcb_connection_t* connection = x11_connection();
  if (!connection) return {};
  xcb_atom_t pid_atom = intern(connection, "_NET_WM_PID");
  std::vector<xcb_window_t> level;
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem; xcb_screen_next(&screens))
    level.push_back(screens.data->root);
  std::vector<X11Window> windows;
  // Stops early once a level has no children.
  for (int i = 0; i < depth && !level.empty(); ++i) {
    level = children_of(connection, level);
    for (X11Window& window : describe(connection, level, pid_atom)) windows.push_back(std::move(window));
  }
  return windows;
}

}  // namespace nalvo::app
