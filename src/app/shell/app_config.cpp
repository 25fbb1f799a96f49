// The fixed configuration data: what the shell needs to start.
#include "shell/app_config.hpp"

#include <stdexcept>

#include "update/update_settings.hpp"


namespace nalvo::app {

namespace {

// The page's operations outside the application's own commands.
std::set<std::string> allowed_operations() {
  // Each grant expands to names such as plugin:dialog|open, the exact strings that
  // PageAccessRules::allows looks up; any operation not listed here is refused to the page.
  std::set<std::string> operations;
  auto grant = [&](const std::string& area, std::initializer_list<const char*> names) {
    for (const char* name : names) operations.insert("plugin:" + area + "|" + name);
  };
  grant("event", {"listen", "unlisten", "emit", "emit_to"});
  grant("clipboard", {"read_text", "write_text"});
  grant("dialog", {"open"});
  grant("opener", {"open_url", "reveal_item_in_dir"});
  grant("process", {"restart"});
  grant("updater", {"check", "download", "install", "download_and_install"});
  grant("app", {"name", "version", "identifier", "bundle_type", "shell_version", "supports_multiple_windows",
                "register_listener", "remove_listener"});
  grant("window", {"title", "theme", "inner_position", "outer_position", "inner_size", "outer_size",
                   "scale_factor", "is_focused", "is_visible", "is_minimized", "is_maximized", "is_fullscreen",
                   "is_decorated", "is_resizable", "is_closable", "is_maximizable", "is_minimizable",
                   "is_always_on_top", "is_enabled", "current_monitor", "primary_monitor", "available_monitors",
                   "monitor_from_point", "cursor_position", "get_all_windows", "activity_name", "scene_identifier",
                   "internal_toggle_maximize"});
  grant("webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
  grant("path", {"resolve", "resolve_directory", "join", "normalize", "dirname", "basename", "extname",
                 "is_absolute"});
  grant("image", {"new", "from_bytes", "from_path", "rgba", "size"});
  grant("resources", {"close"});
  return operations;
}

}  // namespace

// The text must be exactly three dot-separated runs of decimal digits, with nothing before or
// after. For example, 0.1.1 gives 0, 1 and 1, while 1.2, v1.2.3 and 1.2.3-rc all throw.
SemanticVersion parse_semantic_version(const std::string& text) {
  SemanticVersion version;
  unsigned* parts[] = {&version.major, &version.minor, &version.patch};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // An empty digit run fails. The first two runs must be followed by a dot, and the last run
    // must reach the end of the text.
    if (end == at || (i < 2 && (end >= text.size() || text[end] != '.')) || (i == 2 && end != text.size()))
      throw std::invalid_argument("not a semantic version: " + text);
    *parts[i] = static_cast<unsigned>(std::stoul(text.substr(at, end - at)));
    // This steps past the dot. After the last run it points one past the end, which the loop no
    // longer reads.
    at = end + 1;
  }
  return version;
}

ApplicationContext build_application_context(const PageAssetTable& page) {
  ApplicationContext context;
  context.product_name = "Nalvo";
  context.version_text = "0.1.1";
  // The version is parsed from the compiled-in text, so a malformed version_text throws here, and
  // run then stops start-up.
  context.version = parse_semantic_version(context.version_text);
  context.identifier = app_identifier;
#ifdef NALVO_DEV_SERVER_URL
  context.dev_server = NALVO_DEV_SERVER_URL;
#endif
  context.main_window = MainWindowSettings{
      .label = main_window_label,
      .page = "index.html",
      .title = "Nalvo",
      .width = 1280,
      .height = 800,
      .min_width = 600,
      .min_height = 400,
      .file_drop = true,
      .zoom_hot_keys = false,
      .incognito = false,
      .profile_name = "nalvo",
  };
  // The build's deployment settings; none set means no feed, and every check answers "no update".
  update::UpdateSettings built = update::built_update_settings();
  // An empty endpoint leaves the endpoint list empty rather than holding an empty string.
  if (!built.endpoint.empty()) context.updater.endpoints = {built.endpoint};
  context.updater.pubkey = built.pubkey;
  // The origin carries no path because PageChannel compares it with the page URL stripped of path,
  // query and fragment. With a dev server, that server's address becomes the only accepted origin.
  std::string origin = context.dev_server.empty() ? "nalvo://localhost" : context.dev_server;
  context.access = PageAccessRules{main_window_label, origin, allowed_operations()};
  // Only a pointer is kept, so the asset table must outlive the context.
  context.page = &page;
  return context;
}

}  // namespace nalvo::app
