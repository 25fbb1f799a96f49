// Auto-attaching to the browser's pages, installing the bar in each, and navigating the shown one.
#include "devtools/overlay_session.hpp"

#include <algorithm>
#include <utility>

namespace nalvo::devtools {

OverlaySession::OverlaySession(DevToolsLink& link, std::string bar_script)
    : link_(link), bar_script_(std::move(bar_script)) {
  link_.on_event([this](const std::string& method, const Json& params, const std::string&) { on_event(method, params); });
}

OverlaySession::~OverlaySession() { link_.forget(); }

void OverlaySession::start(std::function<void(Result<std::string>)> ready) {
  ready_ = std::move(ready);
  // On a browser session this covers every page of every context, each new one held at its start;
  // a popup that a page's script opens has started in its opener's renderer already.
  Json auto_attach = {{"autoAttach", true},
                      {"waitForDebuggerOnStart", true},
                      {"flatten", true},
                      {"filter", Json::array({{{"type", "page"}}})}};
  link_.call("Target.setAutoAttach", std::move(auto_attach), {}, [this](Result<Json> result) {
    if (!result && ready_) std::exchange(ready_, nullptr)(fail(result.error()));
  });
}

void OverlaySession::on_event(const std::string& method, const Json& params) {
  if (method == "Target.attachedToTarget") {
    attach_page(params);
  } else if (method == "Target.detachedFromTarget") {
    std::string session = params.value("sessionId", std::string());
    std::erase_if(pages_, [&](const Page& page) { return page.session_id == session; });
  }
}

void OverlaySession::attach_page(const Json& params) {
  const Json& info = params.contains("targetInfo") ? params["targetInfo"] : Json::object();
  if (info.value("type", std::string()) != "page") return;
  std::string session = params.value("sessionId", std::string());
  std::string target = info.value("targetId", std::string());
  pages_.push_back({target, session, std::nullopt, false, ++attached_});
  // The page agent runs new-document scripts only while enabled; a page that already has a document
  // gets the bar at once too. The commands go out together, the resume last: a page that waits for
  // a renderer answers nothing before it runs. Navigation waits for the script's confirmation, as
  // the renderer may take it only after a navigation the shell started.
  link_.call("Page.enable", Json::object(), session);
  link_.call("Page.addScriptToEvaluateOnNewDocument", {{"source", bar_script_}, {"runImmediately", true}}, session,
             [this, session](Result<Json>) {
               if (Page* page = page_of(session)) {
                 page->scripted = true;
                 page_ready(session);
               }
             });
  link_.call("Runtime.runIfWaitingForDebugger", Json::object(), session);
  link_.call("Browser.getWindowForTarget", {{"targetId", target}}, {}, [this, session](Result<Json> window) {
    Page* page = page_of(session);
    if (!page) return;
    page->window = window ? window->value("windowId", std::int64_t(-1)) : std::int64_t(-1);
    page_ready(session);
  });
}

OverlaySession::Page* OverlaySession::page_of(const std::string& session) {
  auto page = std::find_if(pages_.begin(), pages_.end(), [&](const Page& candidate) { return candidate.session_id == session; });
  return page == pages_.end() ? nullptr : &*page;
}

void OverlaySession::page_ready(const std::string& session) {
  Page* page = page_of(session);
  if (!page || !page->scripted || !page->window) return;
  // The first page there is lives in the browser's first window, the one embedded.
  if (!embedded_window_) embedded_window_ = page->window;
  if (ready_) std::exchange(ready_, nullptr)(page->target_id);
}

// A new page in the embedded window comes to its front; when the front one closes, the one opened
// before it is taken.
const OverlaySession::Page* OverlaySession::shown_page() const {
  const Page* shown = nullptr;
  for (const Page& page : pages_)
    if (page.scripted && page.window && page.window == embedded_window_ && (!shown || page.opened > shown->opened))
      shown = &page;
  return shown;
}

void OverlaySession::navigate(const std::string& url) {
  if (const Page* page = shown_page()) link_.call("Page.navigate", {{"url", url}}, page->session_id);
  else link_.call("Target.createTarget", {{"url", url}});
}

void OverlaySession::activate() {
  if (const Page* page = shown_page()) link_.call("Page.bringToFront", Json::object(), page->session_id);
}

}  // namespace nalvo::devtools
