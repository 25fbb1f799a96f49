// What the shell does with the overlay browser over its own connection: it follows the pages of the
// window it embeds, and navigates, steps through the history of and reloads the one that window shows.
// It adds nothing to any page, and never attaches to a page of another window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devtools/devtools_link.hpp"

namespace nalvo::devtools {

// The id of the history entry `step` places from the current one in a Page.getNavigationHistory
// result (-1 back, 1 forward); none at either end of the history.
std::optional<std::int64_t> history_entry_id(const Json& history, int step);

class OverlaySession {
 public:
  using AddressHandler = std::function<void(const std::string& address)>;

  explicit OverlaySession(DevToolsLink& link);
  // Forgets the link: nothing waiting on it reaches this session afterwards.
  ~OverlaySession();
  OverlaySession(const OverlaySession&) = delete;
  OverlaySession& operator=(const OverlaySession&) = delete;

  // Learns of every page, present and future, without holding any; `ready` gets the first page's
  // target id once it can be driven. That page is in the browser's first window, the one the shell
  // embeds.
  void start(std::function<void(Result<std::string> first_page)> ready);
  // `handler` gets the shown page's address each time it changes, in-page navigation included, and
  // when another page comes to the front.
  void on_address(AddressHandler handler) { address_handler_ = std::move(handler); }
  // The shown page's address; empty before there is one.
  std::string address() const;

  // Loads `url` in the page the embedded window shows: its newest page that is still open. A page in
  // another window (a new context's, a popup) is never it. A new page when there is none.
  void navigate(const std::string& url);
  // One step back (-1) or forward (1) in that page's history; nothing at its end.
  void step_history(int step);
  void reload();
  // Brings that page to the front: the browser takes the keyboard only on its own activation.
  void activate();

 private:
  struct Page {
    std::string target_id;
    std::string url;
    std::string session_id;              // the shell's session on it; empty until attached
    std::optional<std::int64_t> window;  // the browser's id of its window, once known
    std::uint64_t opened = 0;            // order of discovery
  };
  void on_event(const std::string& method, const Json& params);
  void page_created(const Json& info);
  void page_changed(const Json& info);
  void window_known(const std::string& target, std::int64_t window);
  void attached(const std::string& target, const std::string& session);
  Page* page_of(const std::string& target);
  const Page* shown_page() const;
  // Tells the handler when the shown page or its address differs from what it was last told.
  void tell_address();

  DevToolsLink& link_;
  std::vector<Page> pages_;
  std::optional<std::int64_t> embedded_window_;
  std::uint64_t discovered_ = 0;
  std::function<void(Result<std::string>)> ready_;
  AddressHandler address_handler_;
  std::string told_target_, told_address_;
};

}  // namespace nalvo::devtools
