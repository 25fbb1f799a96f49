// Discovering the browser's pages, attaching to those of the embedded window, and driving the shown one.
#include "devtools/overlay_session.hpp"

#include <algorithm>
#include <utility>

namespace nalvo::devtools {

// Picks the entry `step` places away from the current one: with currentIndex 2 and step -1, it
// returns the id of entry 1. An index outside the list, or a missing or non-integer field, gives
// nothing.
std::optional<std::int64_t> history_entry_id(const Json& history, int step) {
  const Json& entries = history.contains("entries") ? history["entries"] : Json::array();
  if (!entries.is_array() || !history.contains("currentIndex") || !history["currentIndex"].is_number_integer())
    return std::nullopt;
  std::int64_t at = history["currentIndex"].get<std::int64_t>() + step;
  if (at < 0 || at >= static_cast<std::int64_t>(entries.size())) return std::nullopt;
  const Json& entry = entries[static_cast<std::size_t>(at)];
  if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer()) return std::nullopt;
  return entry["id"].get<std::int64_t>();
}

OverlaySession::OverlaySession(DevToolsLink& link) : link_(link) {
  link_.on_event([this](const std::string& method, const Json& params, const std::string&) { on_event(method, params); });
}

OverlaySession::~OverlaySession() { link_.forget(); }

// ready_ fires once: with the error if discovery fails, otherwise with the first target attached.
// std::exchange clears it before the call, so it cannot fire twice.
void OverlaySession::start(std::function<void(Result<std::string>)> ready) {
  ready_ = std::move(ready);
  // Discovery announces the pages there are and every later one, holding none of them back.
  Json discover = {{"discover", true}, {"filter", Json::array({{{"type", "page"}}})}};
  link_.call("Target.setDiscoverTargets", std::move(discover), {}, [this](Result<Json> result) {
    if (!result && ready_) std::exchange(ready_, nullptr)(fail(result.error()));
  });
}

// Only the four target events reach tell_address; any other method returns early.
void OverlaySession::on_event(const std::string& method, const Json& params) {
  const Json& info = params.contains("targetInfo") ? params["targetInfo"] : Json::object();
  if (method == "Target.targetCreated") {
    page_created(info);
  } else if (method == "Target.targetInfoChanged") {
    page_changed(info);
  } else if (method == "Target.targetDestroyed") {
    std::string target = params.value("targetId", std::string());
    std::erase_if(pages_, [&](const Page& page) { return page.target_id == target; });
  } else if (method == "Target.detachedFromTarget") {
    std::string session = params.value("sessionId", std::string());
    // A detached page stays in the list, but without a session shown_page no longer picks it.
    for (Page& page : pages_)
      if (page.session_id == session) page.session_id.clear();
  } else {
    return;
  }
  tell_address();
}

// discovered_ numbers pages in the order they were announced, and shown_page uses it to pick the
// newest. A failed window lookup reports -1.
void OverlaySession::page_created(const Json& info) {
  std::string target = info.value("targetId", std::string());
  if (info.value("type", std::string()) != "page" || target.empty() || page_of(target)) return;
  pages_.push_back({target, info.value("url", std::string()), {}, std::nullopt, ++discovered_});
  link_.call("Browser.getWindowForTarget", {{"targetId", target}}, {}, [this, target](Result<Json> window) {
    window_known(target, window ? window->value("windowId", std::int64_t(-1)) : std::int64_t(-1));
  });
}

void OverlaySession::page_changed(const Json& info) {
  Page* page = page_of(info.value("targetId", std::string()));
  std::string url = info.value("url", std::string());
  // A navigation on its way clears the address for a moment; the page keeps showing the last one.
  if (page && !url.empty()) page->url = std::move(url);
}

// The first page whose window is known fixes embedded_window_, and later pages are attached only
// if they share that window. A window of -1 never sets it and is never attached.
void OverlaySession::window_known(const std::string& target, std::int64_t window) {
  Page* page = page_of(target);
  if (!page) return;
  page->window = window;
  // The first page there is lives in the browser's first window, the one embedded.
  if (!embedded_window_ && window >= 0) embedded_window_ = window;
  if (window != embedded_window_) return;
  link_.call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, {}, [this, target](Result<Json> reply) {
    if (reply) attached(target, reply->value("sessionId", std::string()));
  });
}

void OverlaySession::attached(const std::string& target, const std::string& session) {
  Page* page = page_of(target);
  if (!page || session.empty()) return;
  page->session_id = session;
  if (ready_) std::exchange(ready_, nullptr)(target);
  tell_address();
}

OverlaySession::Page* OverlaySession::page_of(const std::string& target) {
  auto page = std::find_if(pages_.begin(), pages_.end(), [&](const Page& candidate) { return candidate.target_id == target; });
  return page == pages_.end() ? nullptr : &*page;
}

// A new page in the embedded window comes to its front; when the front one closes, the one opened
// before it is taken.
const OverlaySession::Page* OverlaySession::shown_page() const {
  const Page* shown = nullptr;
  for (const Page& page : pages_)
    if (!page.session_id.empty() && page.window == embedded_window_ && (!shown || page.opened > shown->opened)) shown = &page;
  return shown;
}

std::string OverlaySession::address() const {
  const Page* shown = shown_page();
  return shown ? shown->url : std::string();
}

void OverlaySession::tell_address() {
  const Page* shown = shown_page();
  // Empty addresses and repeats of the same target with the same address are skipped, so the
  // handler hears each change once.
  if (!shown || shown->url.empty() || (shown->target_id == told_target_ && shown->url == told_address_)) return;
  told_target_ = shown->target_id;
  told_address_ = shown->url;
  if (address_handler_) address_handler_(told_address_);
}

void OverlaySession::navigate(const std::string& url) {
  // With no shown page, the url opens in a new target instead.
  if (const Page* page = shown_page()) link_.call("Page.navigate", {{"url", url}}, page->session_id);
  else link_.call("Target.createTarget", {{"url", url}});
}

void OverlaySession::step_history(int step) {
  const Page* page = shown_page();
  if (!page) return;
  // The session is captured by value, because the Page may be gone when the history arrives.
  link_.call("Page.getNavigationHistory", Json::object(), page->session_id, [this, step, session = page->session_id](Result<Json> history) {
    if (!history) return;
    if (std::optional<std::int64_t> entry = history_entry_id(*history, step))
      link_.call("Page.navigateToHistoryEntry", {{"entryId", *entry}}, session);
  });
}

void OverlaySession::reload() {
  if (const Page* page = shown_page()) link_.call("Page.reload", Json::object(), page->session_id);
}

void OverlaySession::activate() {
  if (const Page* page = shown_page()) link_.call("Page.bringToFront", Json::object(), page->session_id);
}

}  // namespace nalvo::devtools
