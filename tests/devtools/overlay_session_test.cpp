// The shell's session: which pages it attaches to, which one it drives, and the address it reports.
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

  // The browser announces a page in window `window` at `url`, and answers what the session asks of
  // it; an attached page's session is "S" and its target id.
  void page(const std::string& target, std::int64_t window, const std::string& url = "about:blank") {
    handler("Target.targetCreated", {{"targetInfo", {{"targetId", target}, {"type", "page"}, {"url", url}}}}, {});
    answer(window);
  }
  void answer(std::int64_t window) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (!calls[i].reply) continue;
      Reply reply = std::move(calls[i].reply);
      if (calls[i].method == "Browser.getWindowForTarget") reply(Json{{"windowId", window}});
      else if (calls[i].method == "Target.attachToTarget") reply(Json{{"sessionId", "S" + calls[i].params["targetId"].get<std::string>()}});
      else reply(Json::object());
    }
  }
  void changed(const std::string& target, const std::string& url) {
    handler("Target.targetInfoChanged", {{"targetInfo", {{"targetId", target}, {"type", "page"}, {"url", url}}}}, {});
  }
  void destroyed(const std::string& target) { handler("Target.targetDestroyed", {{"targetId", target}}, {}); }
  // The session of the last call of `method`, or its parameters when it went to the browser.
  std::string last(const std::string& method) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->method == method) return it->session.empty() ? it->params.dump() : it->session;
    return {};
  }
  std::vector<std::string> methods() const {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.method + "@" + call.session);
    return names;
  }
};

class OverlaySessionTest : public ::testing::Test {
 protected:
  OverlaySessionTest() {
    session_.on_address([this](const std::string& address) { addresses_.push_back(address); });
    session_.start([this](Result<std::string> page) { first_ = page ? *page : "error: " + page.error(); });
  }
  FakeLink link_;
  OverlaySession session_{link_};
  std::string first_;
  std::vector<std::string> addresses_;
};

TEST_F(OverlaySessionTest, AttachesToTheEmbeddedWindowsPagesOnlyAndHoldsNoneBack) {
  EXPECT_EQ(link_.calls[0].method, "Target.setDiscoverTargets");
  link_.page("T1", 1);
  EXPECT_EQ(first_, "T1");
  // An agent's page in a new context, and a popup: windows of their own, never attached.
  link_.page("T2", 2);
  link_.page("T3", 3);
  EXPECT_EQ(link_.methods(), (std::vector<std::string>{"Target.setDiscoverTargets@", "Browser.getWindowForTarget@",
                                                       "Target.attachToTarget@", "Browser.getWindowForTarget@",
                                                       "Browser.getWindowForTarget@"}));
  EXPECT_EQ(link_.calls[2].params, (Json{{"targetId", "T1"}, {"flatten", true}}));
  for (const auto& call : link_.calls) {
    EXPECT_NE(call.method, "Page.addScriptToEvaluateOnNewDocument");
    EXPECT_NE(call.method, "Target.setAutoAttach");
  }
}

TEST_F(OverlaySessionTest, DrivesThePageOfTheEmbeddedWindowOnly) {
  link_.page("T1", 1);
  link_.page("T2", 2);
  session_.navigate("http://site/");
  EXPECT_EQ(link_.last("Page.navigate"), "ST1");
  session_.reload();
  EXPECT_EQ(link_.last("Page.reload"), "ST1");
  session_.activate();
  EXPECT_EQ(link_.last("Page.bringToFront"), "ST1");

  // A new tab in the embedded window comes to its front; when it closes, the earlier one is shown.
  link_.page("T4", 1);
  session_.navigate("http://site/2");
  EXPECT_EQ(link_.last("Page.navigate"), "ST4");
  link_.destroyed("T4");
  session_.navigate("http://site/3");
  EXPECT_EQ(link_.last("Page.navigate"), "ST1");

  // No page left there: a new one.
  link_.destroyed("T1");
  session_.navigate("http://site/4");
  EXPECT_EQ(link_.calls.back().method, "Target.createTarget");
  EXPECT_EQ(link_.calls.back().params, (Json{{"url", "http://site/4"}}));
  std::size_t before = link_.calls.size();
  session_.reload();
  session_.step_history(-1);
  EXPECT_EQ(link_.calls.size(), before) << "nothing to reload or step through";
}

TEST_F(OverlaySessionTest, StepsThroughTheShownPagesHistory) {
  link_.page("T1", 1);
  Json history = {{"currentIndex", 1}, {"entries", {{{"id", 7}}, {{"id", 9}}, {{"id", 12}}}}};
  for (const auto& [step, entry] : std::vector<std::pair<int, std::int64_t>>{{-1, 7}, {1, 12}}) {
    session_.step_history(step);
    ASSERT_EQ(link_.calls.back().method, "Page.getNavigationHistory");
    EXPECT_EQ(link_.calls.back().session, "ST1");
    std::exchange(link_.calls.back().reply, nullptr)(history);
    EXPECT_EQ(link_.calls.back().method, "Page.navigateToHistoryEntry");
    EXPECT_EQ(link_.calls.back().params, (Json{{"entryId", entry}}));
    EXPECT_EQ(link_.calls.back().session, "ST1");
  }
}

TEST(HistoryEntryId, FindsTheNeighbourAndNothingPastEitherEnd) {
  Json history = {{"currentIndex", 0}, {"entries", {{{"id", 3}}, {{"id", 4}}}}};
  EXPECT_EQ(history_entry_id(history, 1), 4);
  EXPECT_EQ(history_entry_id(history, -1), std::nullopt);
  history["currentIndex"] = 1;
  EXPECT_EQ(history_entry_id(history, -1), 3);
  EXPECT_EQ(history_entry_id(history, 1), std::nullopt);
  for (const Json& odd : {Json::object(), Json{{"currentIndex", 0}}, Json{{"currentIndex", "0"}, {"entries", {{{"id", 1}}, {{"id", 2}}}}},
                          Json{{"currentIndex", 0}, {"entries", {{{"id", 1}}, Json::object()}}}})
    EXPECT_EQ(history_entry_id(odd, 1), std::nullopt) << odd.dump();
}

TEST_F(OverlaySessionTest, ReportsTheShownPagesAddressAsItChanges) {
  link_.page("T1", 1, "about:blank");
  link_.changed("T1", "http://site/a");
  // Mid-navigation the browser reports no address; the last one stands.
  link_.changed("T1", "");
  link_.changed("T1", "http://site/a#in-page");
  // Another window's page changes nothing here.
  link_.page("T2", 2, "http://elsewhere/");
  link_.changed("T2", "http://elsewhere/b");
  // A new tab in the embedded window is shown, and when it goes, the earlier page is again.
  link_.page("T3", 1, "http://site/tab");
  link_.destroyed("T3");
  EXPECT_EQ(addresses_, (std::vector<std::string>{"about:blank", "http://site/a", "http://site/a#in-page", "http://site/tab",
                                                  "http://site/a#in-page"}));
  EXPECT_EQ(session_.address(), "http://site/a#in-page");
}

TEST_F(OverlaySessionTest, ReportsAFailedStartAndForgetsTheLinkWhenItGoes) {
  link_.calls[0].reply(fail("conexão DevTools encerrada"));
  EXPECT_EQ(first_, "error: conexão DevTools encerrada");
  {
    FakeLink other;
    { OverlaySession gone(other); }
    EXPECT_TRUE(other.forgotten);
  }
}

}  // namespace
}  // namespace nalvo::devtools
