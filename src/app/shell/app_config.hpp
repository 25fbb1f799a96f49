// The application's configuration, compiled in: name, version, window, updater, access rules, page.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "page/page_assets.hpp"

namespace nalvo::app {

inline constexpr const char* app_identifier = "com.orvendel.nalvo";
inline constexpr const char* main_window_label = "main";

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
};

struct MainWindowSettings {
  std::string label;
  std::string page;  // path in the page assets
  std::string title;
  int width = 0, height = 0;          // inner size, logical pixels
  int min_width = 0, min_height = 0;  // no maximum
  bool file_drop = true;
  bool zoom_hot_keys = false;
  bool incognito = false;
  std::string profile_name;  // persistent web profile: local storage survives restarts
};

struct UpdateFeedSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // minisign public key file, base64
};

// Which shell operations the page of one window may call besides the application's commands.
struct PageAccessRules {
  std::string window;
  std::string origin;                 // the application's own page: "nalvo://localhost"
  std::set<std::string> operations;  // "plugin:clipboard|read_text", ...
  bool allows(const std::string& operation) const { return operations.count(operation) != 0; }
};

struct ApplicationContext {
  std::string product_name;
  std::string version_text;
  SemanticVersion version;
  std::string identifier;
  std::string dev_server;  // development builds: the page comes from here instead of the table
  MainWindowSettings main_window;
  UpdateFeedSettings updater;
  PageAccessRules access;
  const PageAssetTable* page = nullptr;
};

// Builds the whole configuration in one pass; throws only when a compiled-in value is malformed.
ApplicationContext build_application_context(const PageAssetTable& page);

// "1.2.3" as numbers; throws std::invalid_argument otherwise.
SemanticVersion parse_semantic_version(const std::string& text);

}  // namespace nalvo::app
