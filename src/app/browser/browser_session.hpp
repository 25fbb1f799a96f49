// What the shell does with the overlay browser over its own DevTools connection: the navigation bar
// in every page before the page's scripts, and navigation of the page the window shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace nalvo::app {

class DevToolsPipe;

class BrowserSession {
 public:
  BrowserSession(DevToolsPipe& pipe, std::string bar_script);
  ~BrowserSession();

  // Attaches to every page, present and future (agents' own pages and windows included), each new
  // one held until the bar script is in place; `ready` gets the first page's target id.
  void start(std::function<void(Result<std::string> first_page)> ready);
  // Loads `url` in the most recent page with the bar in place; a new page when there is none.
  void navigate(const std::string& url);
  // Brings that page to the front: the browser takes the keyboard only on its own activation.
  void activate();

 private:
  struct Page {
    std::string target_id;
    std::string session_id;
    bool ready = false;  // the bar script is in place
  };
  void on_event(const std::string& method, const Json& params);
  void attach_page(const Json& params);
  void page_ready(const std::string& session);
  const Page* shown_page() const;

  DevToolsPipe& pipe_;
  std::string bar_script_;
  std::vector<Page> pages_;
  std::function<void(Result<std::string>)> ready_;
};

}  // namespace nalvo::app
