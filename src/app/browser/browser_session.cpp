// Auto-attaching to the browser's pages, installing the bar in each, and navigating.
#include "browser/browser_session.hpp"

#include <algorithm>
#include <utility>

#include "browser/devtools_pipe.hpp"

namespace nalvo::app {

BrowserSession::BrowserSession(DevToolsPipe& pipe, std::string bar_script)
    : pipe_(pipe), bar_script_(std::move(bar_script)) {
  pipe_.on_event([this](const std::string& method, const Json& params, const std::string&) { on_event(method, params); });
}

BrowserSession::~BrowserSession() { pipe_.forget(); }

void BrowserSession::start(std::function<void(Result<std::string>)> ready) {
  ready_ = std::move(ready);
  // On the browser's own session this covers every page of every context, each new one held at its
  // start; a popup that a page's script opens has started in its opener's renderer already.
  Json auto_attach = {{"autoAttach", true},
                      {"waitForDebuggerOnStart", true},
                      {"flatten", true},
                      {"filter", Json::array({{{"type", "page"}}})}};
  pipe_.call("Target.setAutoAttach", std::move(auto_attach), {}, [this](Result<Json> result) {
    if (!result && ready_) std::exchange(ready_, nullptr)(fail(result.error()));
  });
}

void BrowserSession::on_event(const std::string& method, const Json& params) {
  if (method == "Target.attachedToTarget") {
    attach_page(params);
  } else if (method == "Target.detachedFromTarget") {
    std::string session = params.value("sessionId", std::string());
    std::erase_if(pages_, [&](const Page& page) { return page.session_id == session; });
  }
}

void BrowserSession::attach_page(const Json& params) {
  const Json& info = params.contains("targetInfo") ? params["targetInfo"] : Json::object();
  if (info.value("type", std::string()) != "page") return;
  std::string session = params.value("sessionId", std::string());
  pages_.push_back({info.value("targetId", std::string()), session, false});
  // The page agent runs new-document scripts only while enabled; a page that already has a document
  // gets the bar at once too. The commands go out together, the resume last: a page that waits for
  // a renderer answers nothing before it runs. Navigation waits for the script's confirmation, as
  // the renderer may take it only after a navigation the shell started.
  pipe_.call("Page.enable", Json::object(), session);
  pipe_.call("Page.addScriptToEvaluateOnNewDocument", {{"source", bar_script_}, {"runImmediately", true}}, session,
             [this, session](Result<Json>) { page_ready(session); });
  pipe_.call("Runtime.runIfWaitingForDebugger", Json::object(), session);
}

void BrowserSession::page_ready(const std::string& session) {
  auto page = std::find_if(pages_.begin(), pages_.end(), [&](const Page& candidate) { return candidate.session_id == session; });
  if (page == pages_.end()) return;  // closed meanwhile
  page->ready = true;
  if (ready_) std::exchange(ready_, nullptr)(page->target_id);
}

const BrowserSession::Page* BrowserSession::shown_page() const {
  auto page = std::find_if(pages_.rbegin(), pages_.rend(), [](const Page& candidate) { return candidate.ready; });
  return page == pages_.rend() ? nullptr : &*page;
}

void BrowserSession::navigate(const std::string& url) {
  if (const Page* page = shown_page()) pipe_.call("Page.navigate", {{"url", url}}, page->session_id);
  else pipe_.call("Target.createTarget", {{"url", url}});
}

void BrowserSession::activate() {
  if (const Page* page = shown_page()) pipe_.call("Page.bringToFront", Json::object(), page->session_id);
}

}  // namespace nalvo::app
