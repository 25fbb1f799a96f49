// The shell's session: the bar in every page before it runs, and which page an open navigates.
#include "devtools/overlay_session.hpp"

#include <gtest/gtest.h>

namespace nalvo::devtools {
namespace {

struct FakeLink : DevToolsLink {
  struct Call {
    std::string method;
    Json params;
    std::string session;
    Reply reply;
  };
  std::vector<Call> calls;
  EventHandler handler;
  bool forgotten = false;

  void call(const std::string& method, Json params, const std::string& session, Reply reply) override {
    calls.push_back({method, std::move(params), session, std::move(reply)});
  }
  void on_event(EventHandler handler_) override { handler = std::move(handler_); }
  void forget() override { forgotten = true; }

  // The browser announces a page in window `window`, and answers what the session asks of it.
  void page(const std::string& target, const std::string& session, std::int64_t window) {
    handler("Target.attachedToTarget",
            {{"sessionId", session}, {"waitingForDebugger", true}, {"targetInfo", {{"targetId", target}, {"type", "page"}}}}, {});
    for (Call& each : calls) {
      if (!each.reply) continue;
      Reply reply = std::move(each.reply);
      if (each.method == "Page.addScriptToEvaluateOnNewDocument") reply(Json{{"identifier", "1"}});
      else if (each.method == "Browser.getWindowForTarget") reply(Json{{"windowId", window}});
      else reply(Json::object());
    }
  }
  void closed(const std::string& session) { handler("Target.detachedFromTarget", {{"sessionId", session}}, {}); }
  // The session of the last call of `method`.
  std::string last(const std::string& method) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->method == method) return it->session.empty() ? it->params.dump() : it->session;
    return {};
  }
};

class OverlaySessionTest : public ::testing::Test {
 protected:
  OverlaySessionTest() {
    session_.start([this](Result<std::string> page) { first_ = page ? *page : "error: " + page.error(); });
  }
  FakeLink link_;
  OverlaySession session_{link_, "BAR"};
  std::string first_;
};

TEST_F(OverlaySessionTest, PutsTheBarInEveryPageBeforeLettingItRun) {
  EXPECT_EQ(link_.calls[0].method, "Target.setAutoAttach");
  EXPECT_EQ(link_.calls[0].params["waitForDebuggerOnStart"], true);
  link_.page("T1", "S1", 1);
  std::vector<std::string> methods;
  for (const auto& call : link_.calls) methods.push_back(call.method + "@" + call.session);
  EXPECT_EQ(methods, (std::vector<std::string>{"Target.setAutoAttach@", "Page.enable@S1", "Page.addScriptToEvaluateOnNewDocument@S1",
                                               "Runtime.runIfWaitingForDebugger@S1", "Browser.getWindowForTarget@"}));
  EXPECT_EQ(link_.calls[2].params["source"], "BAR");
  EXPECT_EQ(first_, "T1");
}

TEST_F(OverlaySessionTest, NavigatesThePageOfTheEmbeddedWindowOnly) {
  link_.page("T1", "S1", 1);
  // An agent's page in a new context, and a popup: windows of their own.
  link_.page("T2", "S2", 2);
  link_.page("T3", "S3", 3);
  session_.navigate("http://site/");
  EXPECT_EQ(link_.last("Page.navigate"), "S1");
  session_.activate();
  EXPECT_EQ(link_.last("Page.bringToFront"), "S1");

  // A new tab in the embedded window comes to its front; when it closes, the earlier one is shown.
  link_.page("T4", "S4", 1);
  session_.navigate("http://site/2");
  EXPECT_EQ(link_.last("Page.navigate"), "S4");
  link_.closed("S4");
  session_.navigate("http://site/3");
  EXPECT_EQ(link_.last("Page.navigate"), "S1");

  // No page left there: a new one.
  link_.closed("S1");
  session_.navigate("http://site/4");
  EXPECT_EQ(link_.calls.back().method, "Target.createTarget");
  EXPECT_EQ(link_.calls.back().params, (Json{{"url", "http://site/4"}}));
}

TEST_F(OverlaySessionTest, ReportsAFailedStartAndForgetsTheLinkWhenItGoes) {
  link_.calls[0].reply(fail("conexão DevTools encerrada"));
  EXPECT_EQ(first_, "error: conexão DevTools encerrada");
  {
    FakeLink other;
    { OverlaySession gone(other, "BAR"); }
    EXPECT_TRUE(other.forgotten);
  }
}

}  // namespace
}  // namespace nalvo::devtools
