// What the shell does with the overlay browser over its own connection: the navigation bar in every
// page before the page's scripts, and navigation of the page that the embedded window shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devtools/devtools_link.hpp"

namespace nalvo::devtools {

class OverlaySession {
 public:
  OverlaySession(DevToolsLink& link, std::string bar_script);
  // Forgets the link: nothing waiting on it reaches this session afterwards.
  ~OverlaySession();
  OverlaySession(const OverlaySession&) = delete;
  OverlaySession& operator=(const OverlaySession&) = delete;

  // Attaches to every page, present and future (agents' own pages and windows included), each new
  // one held until the bar script is in place; `ready` gets the first page's target id. That page is
  // the one in the browser's first window, the window the shell embeds.
  void start(std::function<void(Result<std::string> first_page)> ready);
  // Loads `url` in the page the embedded window shows: its newest page that is still open. A page in
  // another window (a new context's, a popup) is never it. A new page when there is none.
  void navigate(const std::string& url);
  // Brings that page to the front: the browser takes the keyboard only on its own activation.
  void activate();

 private:
  struct Page {
    std::string target_id;
    std::string session_id;
    std::optional<std::int64_t> window;  // the browser's id of its window
    bool scripted = false;               // the bar script is in place
    std::uint64_t opened = 0;            // order of attachment
  };
  void on_event(const std::string& method, const Json& params);
  void attach_page(const Json& params);
  Page* page_of(const std::string& session);
  void page_ready(const std::string& session);
  const Page* shown_page() const;

  DevToolsLink& link_;
  std::string bar_script_;
  std::vector<Page> pages_;
  std::optional<std::int64_t> embedded_window_;
  std::uint64_t attached_ = 0;
  std::function<void(Result<std::string>)> ready_;
};

}  // namespace nalvo::devtools
